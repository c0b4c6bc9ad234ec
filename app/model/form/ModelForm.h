// The model parameters dialog without its widgets: pages, group boxes, labels and units of the
// 30 edit boxes, the key filter every box uses, and the conversions between the parameter set
// and the boxes' texts in the user's locale. TCfgForm (model/ui) builds its widgets from this
// table; tests drive the rules here directly.
//
//     const QLocale loc;                                   // the user's locale
//     TFormTexts texts = DefaultFormTexts(loc);            // new model: the default texts
//     bool shown = FillFormTexts(model.Params, loc, texts);// edit: false -> warn, open anyway
//     ... user edits, keys through FuncKeyPress ...
//     TModelParams set{};
//     if (int bad = TakeFormValues(texts, loc, set); bad < 0) model.Params = set;
#pragma once

#include "model/ModelFields.h"
#include "model/ModelParams.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <span>

namespace Model {

// Number of edit boxes; index i of the texts below is DialogFields()[i].
inline constexpr int FormFieldCount = 30;
using TFormTexts = std::array<QString, FormFieldCount>;

// One row of a group box: label, edit box, unit label (empty when the value has no unit).
struct TFormRow {
    int Field;         // index into DialogFields()
    const char* Label; // UTF-8
    const char* Unit;  // UTF-8, may be ""
};

// A group box; SubHeading, when set, is a line of text shown above row SubHeadingRow.
struct TFormGroup {
    const char* Caption;
    std::span<const TFormRow> Rows;
    const char* SubHeading = nullptr;
    int SubHeadingRow = -1;
};

struct TFormPage {
    const char* Caption;
    std::span<const TFormGroup> Groups;
};

// The seven pages in order: Материал, Среда передачи волны, Проводник, Генератор, Сетка, Время,
// Разное.
std::span<const TFormPage> ModelFormPages();

// Where box `field` sits: its page index and its row; the diameter box is the one with
// DialogFields()[i].IsDiameter.
struct TFormPlace {
    int Page = -1;
    const TFormRow* Row = nullptr;
};
TFormPlace FindFormField(int field);
// Index of the box named like "EditEndTime", or -1.
int FormFieldIndex(QStringView editName);

// The key filter of every box. Given the box's text so far, the typed character and the
// locale's decimal separator, answers the character to insert, or nothing to drop the key.
// Accepts "-0123456789,.EeУу" and backspace; any E (Latin or Cyrillic key) becomes "E" unless
// the text has one; a point or comma becomes the decimal separator unless the text has one.
std::optional<QChar> FuncKeyPress(QStringView textSoFar, QChar typed, QChar decimalSeparator);

// The locale's decimal separator (first character of QLocale::decimalPoint()).
QChar DecimalSeparator(const QLocale& locale);

// Text to number in `locale`: its decimal separator, an optional exponent with "E", no group
// separators. Nothing when the text is not a finite number.
std::optional<double> FormTextToNumber(const QString& text, const QLocale& locale);

// A shown value in the shortest general form of up to 15 significant digits with the locale's
// separator and "E" for an exponent; nothing for a value that is not finite.
std::optional<QString> FormNumberText(double value, const QLocale& locale);

// The default texts of the boxes with the locale's decimal separator.
TFormTexts DefaultFormTexts(const QLocale& locale);

// Fills the texts from a set: each value divided by its factor, the diameter 2 x Radius x 1000;
// CoefA is not shown. A value that cannot be shown (not a number, overflow) leaves its box's
// text as it was. Returns whether every value was shown.
bool FillFormTexts(const TModelParams& params, const QLocale& locale, TFormTexts& texts);

// Takes the values from the texts into `working` in the dialog's order (C, U, R, L, mat ...,
// other), each CoefA from its medium's sound speed. Returns -1 when all 30 converted to finite
// held values, else the index of the first box that did not (then `working` is untouched).
int TakeFormValues(const TFormTexts& texts, const QLocale& locale, TModelParams& working);

// The calculation settings dialog's two lists.
// Engine builds: index 0 the alternative build "Kelvaro_alt", 1 the engine "Kelvaro_eng".
inline constexpr int EngineChoiceCount = 2;
inline constexpr int DefaultEngineChoice = 0;
// Thread priorities, "Критический" .. "Низкий".
inline constexpr int PriorityCount = 6;
inline constexpr int DefaultPriorityIndex = 3;
std::span<const char* const> EngineChoiceTexts();
std::span<const char* const> PriorityTexts();
// An index inside its list, or the list's default.
int ValidEngineChoice(int index);
int ValidPriorityIndex(int index);

} // namespace Model
