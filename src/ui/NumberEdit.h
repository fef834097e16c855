#pragma once

#include <cstdint>
#include <optional>

class QLineEdit;
class QString;
class QWidget;
enum class ZelField : uint8_t;

// Edits for the numbers of the dialogs: they take only what the field's type can hold,
// and the value is read back checked (empty or half-typed texts give none).
QLineEdit* NewUnsignedEdit(QWidget* parent);
QLineEdit* NewIntegerEdit(QWidget* parent);
QLineEdit* NewRealEdit(QWidget* parent);

// An edit for a value with a rule: decimal, or hexadecimal after "0x", as everywhere else.
QLineEdit* NewWholeEdit(QWidget* parent);

std::optional<uint32_t> UnsignedOf(const QLineEdit& edit);
std::optional<int32_t> IntegerOf(const QLineEdit& edit);
std::optional<double> RealOf(const QLineEdit& edit);

void ShowNumber(QLineEdit& edit, uint32_t value);
void ShowNumber(QLineEdit& edit, int32_t value);
void ShowNumber(QLineEdit& edit, double value);

// The edit as wide as the widest number it is meant for, not wider.
void FitNumberWidth(QLineEdit& edit, const char* widest);

// Tells the user that the edit holds no number and puts the focus there.
void RefuseNotANumber(QLineEdit& edit);
// The edit's value by the field's rule; when refused, the user is told "<name>: <reason>"
// ("Port A Bitadress: 99 above 63") and the edit gets the focus.
std::optional<int64_t> RuledValueOf(QLineEdit& edit, ZelField field, const QString& name);
