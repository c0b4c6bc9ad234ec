/*
 * Tests conversion between UTF-8 and the single-byte Cyrillic code page: Russian text and each
 * single byte round-trip, characters the page lacks and broken UTF-8 become question marks, and
 * fixed-width fields end at a NUL or at their width.
 */
#include "base/Cp1251.h"

#include <gtest/gtest.h>

using namespace Base;

TEST(Cp1251Test, RussianTextRoundTripsByteForByte) {
    const std::string text = "Ёмкоcть батареи, Ошибка! № 5 — «мкс»";
    const std::string bytes = Utf8ToCp1251(text);
    EXPECT_EQ(bytes.size(), 36u);                           // one byte per character
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA8u); // Ё
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xECu); // м
    EXPECT_EQ(Cp1251ToUtf8(bytes), text);
}

TEST(Cp1251Test, EveryByteDecodesAndEncodesBack) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue; // the one unassigned byte
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << b;
    }
}

TEST(Cp1251Test, UnrepresentableAndBrokenInputBecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xADz"), "a?z");          // a CJK character
    EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");                    // cut sequence
    EXPECT_EQ(Utf8ToCp1251("\xFF"), "?");                      // not UTF-8 at all
    EXPECT_EQ(Utf8ToCp1251Field("Проект", 3), "\xCF\xF0\xEE"); // cut at a character
}

TEST(Cp1251Test, FieldStopsAtNulOrWidth) {
    const char field[5] = {'\xCF', 'a', 0, 'x', 'y'};
    // The NUL at index 2 ends the field, so 'x' and 'y' are dropped even though the width is 5.
    EXPECT_EQ(Cp1251FieldToUtf8(field, 5), "Пa");
    const char full[3] = {'a', 'b', 'c'};
    // With no NUL, the width alone ends the field, and all three bytes come back.
    EXPECT_EQ(Cp1251FieldToUtf8(full, 3), "abc");
}
