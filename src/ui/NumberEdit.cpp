/*
 * Creates line edits whose validators limit typing to one kind of number, and reads their values
 * back as optionals. Each validator is parented to its edit so it is deleted with it. Refusals are
 * shown through the platform prompt, after which the edit gets the focus with its text selected so
 * the user can retype.
 */
#include "NumberEdit.h"

#include "Platform.h"
#include "ZelValueRules.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace {

QLineEdit* NewEdit(QWidget* parent, QValidator* validator)
{
    auto* edit = new QLineEdit(parent);
    // Giving the validator the edit as parent ties its lifetime to the edit.
    validator->setParent(edit);
    edit->setValidator(validator);
    return edit;
}

} // namespace

QLineEdit* NewUnsignedEdit(QWidget* parent)
{
    // QIntValidator stops at the largest int; a u32 needs all ten digits.
    return NewEdit(parent, new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}")));
}

QLineEdit* NewWholeEdit(QWidget* parent)
{
    // Allows a sign, then decimal digits or "0x" with hex digits, all optional, so partial input
    // such as "-" or "0x" can be typed. The rule itself is checked later in RuledValueOf.
    return NewEdit(parent, new QRegularExpressionValidator(QRegularExpression("[+-]?(0[xX][0-9a-fA-F]*|[0-9]*)")));
}

QLineEdit* NewIntegerEdit(QWidget* parent)
{
    return NewEdit(parent, new QIntValidator(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

QLineEdit* NewRealEdit(QWidget* parent)
{
    auto* validator = new QDoubleValidator;
    // A decimal point whatever the user's language: the values are shown the same way.
    validator->setLocale(QLocale::c());
    return NewEdit(parent, validator);
}

std::optional<uint32_t> UnsignedOf(const QLineEdit& edit)
{
    bool ok = false;
    // Ten digits can exceed u32: "9999999999" parses as an unsigned long long and is refused by
    // the range check. Empty text sets ok to false.
    const qulonglong value = edit.text().toULongLong(&ok);
    if (!ok || value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<int32_t> IntegerOf(const QLineEdit& edit)
{
    bool ok = false;
    // toInt fails on empty text and on values beyond the int range.
    const int value = edit.text().toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<double> RealOf(const QLineEdit& edit)
{
    bool ok = false;
    // Parses with the C locale, like the validator, so "1,5" is refused.
    const double value = QLocale::c().toDouble(edit.text(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void ShowNumber(QLineEdit& edit, uint32_t value)
{
    edit.setText(QString::number(value));
}

void ShowNumber(QLineEdit& edit, int32_t value)
{
    edit.setText(QString::number(value));
}

void ShowNumber(QLineEdit& edit, double value)
{
    // Example: 0.1 gives "0.1", while 1e20 gives "1e+20", which already contains 'e' and gets no
    // ".0". Infinity and NaN are left as they are.
    QString text = QString::number(value, 'g', 15);
    // A whole number still reads as a real one: 1.0, not 1.
    if (std::isfinite(value) && !text.contains('.') && !text.contains('e'))
        text += ".0";
    edit.setText(text);
}

void RefuseNotANumber(QLineEdit& edit)
{
    Platform().prompt->Show("Please enter a number.", PromptButtons::Ok, PromptIcon::Warning);
    edit.setFocus();
    edit.selectAll();
}

std::optional<int64_t> RuledValueOf(QLineEdit& edit, ZelField field, const QString& name)
{
    const ZelChecked<int64_t> checked = CheckWhole(field, edit.text().toStdString());
    if (checked.Ok())
        return checked.value;
    // The rule check's refusal text is shown with the field name in front.
    Platform().prompt->Show(name.toStdString() + ": " + checked.refusal, PromptButtons::Ok, PromptIcon::Warning);
    edit.setFocus();
    edit.selectAll();
    return std::nullopt;
}

void FitNumberWidth(QLineEdit& edit, const char* widest)
{
    const QFontMetrics metrics = edit.fontMetrics();
    const QMargins margins = edit.textMargins();
    // Room for the frame and the cursor around the text.
    const int padding = 2 * metrics.averageCharWidth() + margins.left() + margins.right();
    // The width is the advance of the widest sample text plus the padding.
    edit.setFixedWidth(metrics.horizontalAdvance(QString::fromLatin1(widest)) + padding);
}
