// The C library in a decimal-comma locale for the life of the object, as the program has it once
// QApplication has set the user's locale ("%f" gives "46,600", strtod stops at a point). The
// locale before is put back. Active() is false where no comma locale is installed.
//
//     const TCommaLocale comma;
//     if (!comma.Active()) GTEST_SKIP() << "no comma locale installed";
#pragma once

#include <clocale>
#include <string>

class TCommaLocale {
public:
    TCommaLocale() {
        if (const char* had = std::setlocale(LC_ALL, nullptr)) Saved = had;
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
                IsActive = true;
                return;
            }
        std::setlocale(LC_ALL, Saved.c_str());
    }
    ~TCommaLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    bool Active() const { return IsActive; }

private:
    std::string Saved = "C";
    bool IsActive = false;
};
