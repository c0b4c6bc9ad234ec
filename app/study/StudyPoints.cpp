/*
 * Turns --vary texts into varied parameters with their values, checks that a set of them can make
 * a study, and maps each point to field changes on a parameter set. ParseVary splits the text at
 * '=' and then takes either a ':' range (ParseRange) or a ',' list (ParseList); both read numbers
 * through ParseFiniteNumber and word bad ones through NumberProblem. CheckVaried is meant to run
 * on the whole set after every ParseVary. PointCount, PointValues, PointChanges and ApplyChanges
 * then walk the points in mixed-radix order, with the last parameter changing fastest. ChangesText
 * and ParseChanges write and read those changes as blank-separated NAME=VALUE items, with values
 * formatted by RoundTripText.
 */
#include "study/StudyPoints.h"

#include "base/DecimalMark.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Model;
using namespace Base;

namespace Study {

namespace {

// The expected shapes, added to any error where the text cannot be split into a range or a list at
// all.
constexpr const char* VaryForm = "expected NAME=FROM:TO:COUNT[:log] or NAME=V1,V2,...";

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The sentence for a value text that is not a number, in --set's words.
std::string NumberProblem(std::string_view name, std::string_view text) {
    // Texts that IsNonFiniteNumber accepts ("inf", "nan", "1e999") get the finiteness sentence;
    // every other bad text gets the decimal-point hint.
    const std::string what = "--vary " + std::string(name) + ": " + Quoted(text);
    if (IsNonFiniteNumber(text)) return what + " must be a finite number";
    return what + " is not a number (write it with a decimal point, e.g. 2.5e-5)";
}

// The power of ten of the leading digit of a decimal number out of a double's range (the
// mantissa's digits and the exponent, which may be out of range themselves): above 0 for one too
// large, below for one too small. Only the sign matters, so the exponent is clipped.
long long DecimalMagnitude(std::string_view text) {
    // Worked example: for "12.5e3" the mantissa is "12.5" and the exponent is 3. The dot is at 2
    // and the lead digit at 0, so the place is 1 and the result is 4. For "0.003e-400" the dot is
    // at 1 and the lead digit at 4, so the place is -3 and the result is -403.
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view x = text.substr(e + 1);
        const bool negative = !x.empty() && x.front() == '-';
        if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
        // The sign is taken off first and applied after. An exponent past long long is clipped to
        // 1000000. If from_chars fails on a text that is not digits, exponent keeps its 0.
        const auto r = std::from_chars(x.data(), x.data() + x.size(), exponent);
        if (r.ec == std::errc::result_out_of_range) exponent = 1000000;
        exponent = std::min(exponent, 1000000LL);
        if (negative) exponent = -exponent;
    }
    // With no dot the whole mantissa is the integer part: "2000" gives dot 4, lead 0 and place 3.
    const std::size_t dot = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string_view::npos) return -1; // zero: never too large
    const long long place =
        lead < dot ? static_cast<long long>(dot - lead) - 1 : -static_cast<long long>(lead - dot);
    // Both terms are kept within a million in size, so their sum cannot overflow.
    return std::clamp<long long>(place, -1000000, 1000000) + exponent;
}

// Always gives at least one part, and empty parts are kept: "" gives one empty part and "1,,2"
// gives three. ParseList relies on this to catch empty items.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// v rounded to 15 significant digits: the grid's inner values as a person would write them.
double Rounded15(double v) {
    // Fifteen significant digits fit in the buffer in general format. If reading back fails,
    // from_chars leaves back untouched and v is returned as is. A third, 0.333333333333333314...,
    // comes back as the double nearest 0.333333333333333.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double back = v;
    std::from_chars(buf, r.ptr, back);
    return back;
}

// parts holds at least three items, because ParseVary refuses fewer before calling this.
std::optional<TVariedParam> ParseRange(TVariedParam p, const std::vector<std::string_view>& parts,
                                       std::string& error) {
    const std::string lead = "--vary " + p.Name + ": ";
    if (parts.size() > 4) {
        error = lead + VaryForm;
        return std::nullopt;
    }
    const bool log = parts.size() == 4;
    if (log && parts[3] != "log") {
        error = lead + "unknown step kind " + Quoted(parts[3]) + " (only 'log' may follow COUNT)";
        return std::nullopt;
    }
    double from = 0, to = 0;
    if (!ParseFiniteNumber(parts[0], from) || !ParseFiniteNumber(parts[1], to)) {
        // Reading FROM again picks the text to name: FROM if it is bad, TO otherwise.
        error = NumberProblem(p.Name, ParseFiniteNumber(parts[0], from) ? parts[1] : parts[0]);
        return std::nullopt;
    }
    long long count = 0;
    const std::string_view c = parts[2];
    const auto r = std::from_chars(c.data(), c.data() + c.size(), count);
    // Refuses "", "5x", "0", "-3" and counts beyond long long, since from_chars reports those as
    // out of range.
    if (c.empty() || r.ec != std::errc() || r.ptr != c.data() + c.size() || count < 1) {
        error = lead + "the count " + Quoted(c) + " must be a whole number of 1 or more";
        return std::nullopt;
    }
    // Checked before resize, so a huge COUNT is refused without allocating it.
    if (count > MaxStudyPoints) {
        error = "the study would have " + std::string(c) + " points; at most " +
                std::to_string(MaxStudyPoints) + " are allowed";
        return std::nullopt;
    }
    if (log && !(from > 0 && to > 0)) {
        error = lead + "logarithmic steps need FROM and TO above 0";
        return std::nullopt;
    }
    // count is at most MaxStudyPoints here, so the cast to int cannot truncate.
    const auto n = static_cast<int>(count);
    p.Values.resize(n);
    for (int i = 0; i < n; ++i) {
        // Linear values are weighted sums of the two ends rather than repeated steps, so errors do
        // not build up. For 1e4:2e4:5, i=1 gives (1e4*3 + 2e4*1)/4 = 12500. A log range 1:100:3
        // gives 100^0.5 = 10 in the middle.
        const double t = n == 1 ? 0.0 : double(i) / double(n - 1);
        p.Values[i] = log ? from * std::pow(to / from, t)
                          : (from * double(n - 1 - i) + to * double(i)) / double(n - 1);
        // Only inner values are rounded. The ends are set exactly below, so FROM and TO are kept
        // bit for bit.
        if (i > 0 && i < n - 1) p.Values[i] = Rounded15(p.Values[i]);
    }
    // With COUNT 1 the single value is FROM and TO is not used.
    p.Values.front() = from;
    if (n > 1) p.Values.back() = to;
    return p;
}

// Each item must be a finite number with no blanks allowed. The values keep the order given, and
// duplicates are kept.
std::optional<TVariedParam> ParseList(TVariedParam p, std::string_view list, std::string& error) {
    // Counted before anything is kept: a list of a million values is refused, not stored.
    const auto count = std::count(list.begin(), list.end(), ',') + 1;
    if (count > MaxStudyPoints) {
        error = "the study would have " + std::to_string(count) + " points; at most " +
                std::to_string(MaxStudyPoints) + " are allowed";
        return std::nullopt;
    }
    for (const std::string_view item : Split(list, ',')) {
        double v = 0;
        // Catches "1,,2", a trailing comma and a leading comma.
        if (item.empty()) {
            error = "--vary " + p.Name + ": an empty value in the list";
            return std::nullopt;
        }
        if (!ParseFiniteNumber(item, v)) {
            error = NumberProblem(p.Name, item);
            return std::nullopt;
        }
        p.Values.push_back(v);
    }
    return p;
}

} // namespace

// The error is cleared first, so it is non-empty only on refusal. Any ':' makes the text a range:
// "gen.U=1e4:2e4:5" is a range and "gen.U=3" is a list of one value. A ':' mixed with ',' is
// refused as neither shape.
std::optional<TVariedParam> ParseVary(std::string_view text, std::string& error) {
    error.clear();
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        error = "--vary " + std::string(text) + ": " + VaryForm;
        return std::nullopt;
    }
    TVariedParam p;
    p.Name = std::string(text.substr(0, eq));
    if (!FindModelParam(p.Name)) {
        error = "--vary: unknown parameter " + Quoted(p.Name) +
                " (kelvaro-run --list MODEL.cfg shows the names)";
        return std::nullopt;
    }
    const std::string_view values = text.substr(eq + 1);
    const bool range = values.find(':') != std::string_view::npos;
    if (values.empty() || (range && values.find(',') != std::string_view::npos)) {
        error = "--vary " + p.Name + ": " + VaryForm;
        return std::nullopt;
    }
    if (!range) return ParseList(std::move(p), values, error);
    const std::vector<std::string_view> parts = Split(values, ':');
    if (parts.size() < 3) {
        error = "--vary " + p.Name + ": " + VaryForm;
        return std::nullopt;
    }
    return ParseRange(std::move(p), parts, error);
}

// Finds the dialog field stored at the named parameter's offset that has a CoefA offset, then
// returns the model parameter held at that CoefA offset. Returns nullptr for an unknown name or
// when no field or parameter matches.
const TParamInfo* DialogLinkedParam(std::string_view name) {
    const TParamInfo* held = FindModelParam(name);
    if (!held) return nullptr;
    for (const TDialogField& f : DialogFields()) {
        if (f.Offset != held->Offset || f.CoefAOffset == TDialogField::npos) continue;
        for (const TParamInfo& p : ModelParamInfos())
            if (p.Offset == f.CoefAOffset) return &p;
    }
    return nullptr;
}

std::string VariedNameText(const TVariedParam& p) {
    return p.Linked.empty() ? p.Name : p.Name + "+" + p.Linked;
}

// The text after '+' must match the linked parameter's FullName exactly. Values are left empty for
// the caller to fill.
std::optional<TVariedParam> ParseVariedName(std::string_view text) {
    const std::size_t plus = text.find('+');
    TVariedParam p{std::string(text.substr(0, plus)), {}, {}};
    if (!FindModelParam(p.Name)) return std::nullopt;
    if (plus == std::string_view::npos) return p;
    const TParamInfo* linked = DialogLinkedParam(p.Name);
    if (!linked || linked->FullName() != text.substr(plus + 1)) return std::nullopt;
    p.Linked = linked->FullName();
    return p;
}

// The checks run in order and the first failure is the one reported. The point-count check comes
// last, so a doubled or unknown parameter is named before any count.
std::string CheckVaried(const std::vector<TVariedParam>& varied) {
    if (varied.empty()) return "--vary: no parameter to vary";
    if (varied.size() > MaxVariedParams)
        return "--vary: at most " + std::to_string(MaxVariedParams) +
               " parameters can be varied at once";
    for (std::size_t i = 0; i < varied.size(); ++i) {
        if (!FindModelParam(varied[i].Name))
            return "--vary: unknown parameter " + Quoted(varied[i].Name);
        if (varied[i].Values.empty()) return "--vary " + varied[i].Name + ": no values";
        if (const TParamInfo* l = DialogLinkedParam(varied[i].Name);
            !varied[i].Linked.empty() && (!l || l->FullName() != varied[i].Linked))
            return "--vary " + varied[i].Name + ": it does not set " + Quoted(varied[i].Linked);
        // Each pair is compared once. Three kinds of clash are found: the earlier link names this
        // parameter, this link names the earlier one, or both share the same non-empty link.
        for (std::size_t k = 0; k < i; ++k) {
            if (varied[k].Name == varied[i].Name)
                return "--vary " + varied[i].Name + ": given twice; vary each parameter once";
            if (varied[k].Linked == varied[i].Name || varied[i].Linked == varied[k].Name ||
                (!varied[k].Linked.empty() && varied[k].Linked == varied[i].Linked))
                return "--vary " + VariedNameText(varied[k]) + " and " + VariedNameText(varied[i]) +
                       " set the same field";
        }
    }
    if (const long long n = PointCount(varied); n > MaxStudyPoints)
        return "the study would have " + std::to_string(n) + " points; at most " +
               std::to_string(MaxStudyPoints) + " are allowed";
    return {};
}

// An empty list gives 1, the single point of the base model.
long long PointCount(const std::vector<TVariedParam>& varied) {
    long long n = 1;
    for (const TVariedParam& p : varied)
        n *= static_cast<long long>(p.Values.size()); // at most 2 lists of a few thousand
    return n;
}

// Reads index as a mixed-radix number whose last digit belongs to the last parameter. With sizes 5
// and 2, index 7 gives 7%2=1 for the second parameter, then 3%5=3 for the first. Every Values list
// must be non-empty, because its size is used as a divisor.
std::vector<double> PointValues(const std::vector<TVariedParam>& varied, int index) {
    std::vector<double> values(varied.size());
    for (std::size_t k = varied.size(); k-- > 0;) {
        const auto n = static_cast<int>(varied[k].Values.size());
        values[k] = varied[k].Values[index % n];
        index /= n;
    }
    return values;
}

std::vector<TFieldChange> PointChanges(const std::vector<TVariedParam>& varied,
                                       const std::vector<double>& values) {
    // Only pairs up to the shorter of the two lists are used, and a name that is not found adds
    // nothing. When Linked names a known field, that field gets the same value right after.
    std::vector<TFieldChange> changes;
    for (std::size_t k = 0; k < varied.size() && k < values.size(); ++k)
        if (const TParamInfo* info = FindModelParam(varied[k].Name)) {
            changes.push_back({info, values[k]});
            if (const TParamInfo* linked = FindModelParam(varied[k].Linked))
                changes.push_back({linked, values[k]});
        }
    return changes;
}

// Each Param must be non-null, as the ones from PointChanges and ParseChanges are.
void ApplyChanges(TModelParams& params, const std::vector<TFieldChange>& changes) {
    for (const TFieldChange& c : changes)
        c.Param->Ref(params) = c.Value;
}

std::string ChangesText(const std::vector<TFieldChange>& changes) {
    std::string text;
    // Items are joined by single blanks, with none leading or trailing.
    for (const TFieldChange& c : changes)
        text += (text.empty() ? "" : " ") + c.Param->FullName() + "=" + RoundTripText(c.Value);
    return text;
}

std::optional<std::vector<TFieldChange>> ParseChanges(std::string_view text) {
    std::vector<TFieldChange> changes;
    // An empty text is a valid empty list, not a failure.
    if (text.empty()) return changes;
    // Splitting on single blanks means a doubled blank gives an empty item, which has no '=' and
    // is refused.
    const std::vector<std::string_view> items = Split(text, ' ');
    // More items than there are parameters must repeat a name, so this is refused before any
    // parsing.
    if (items.size() > ModelParamInfos().size()) return std::nullopt;
    for (const std::string_view item : items) {
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        TFieldChange c{FindModelParam(item.substr(0, eq)), 0};
        if (!c.Param || !ParseFiniteNumber(item.substr(eq + 1), c.Value)) return std::nullopt;
        for (const TFieldChange& earlier : changes)
            if (earlier.Param == c.Param) return std::nullopt;
        changes.push_back(c);
    }
    return changes;
}

std::string RoundTripText(double v) {
    // The decimal point is fixed, so the text is the same in every locale and ParseFiniteNumber
    // reads it back.
    return Base::RoundTripText(v, Base::TDecimalMark::Point);
}

bool IsNonFiniteNumber(std::string_view text) {
    // One leading '+' is allowed, matching ParseFiniteNumber.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    // Trailing characters mean it is not a number at all, so it is not a non-finite one either.
    if (r.ptr != end) return false;
    if (r.ec == std::errc()) return !std::isfinite(v);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    // An out-of-range result can mean too large or too small. Only a positive magnitude counts, so
    // "1e999" is true and "1e-999" is false.
    return r.ec == std::errc::result_out_of_range && DecimalMagnitude(digits) > 0;
}

bool ParseFiniteNumber(std::string_view text, double& value) {
    // One '+' is dropped. A second one, as in "++1", is refused on the next line, and so is an
    // empty text.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    double v = 0;
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    // The whole text must be read and the result finite. On failure value is left unchanged.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

} // namespace Study
