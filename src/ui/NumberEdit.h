#pragma once

#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

// Edits for the numbers of the dialogs: they take only what the field's type can hold,
// and the value is read back checked (empty or half-typed texts give none).
QLineEdit* NewUnsignedEdit(QWidget* parent);
QLineEdit* NewIntegerEdit(QWidget* parent);
QLineEdit* NewRealEdit(QWidget* parent);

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
