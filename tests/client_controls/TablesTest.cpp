// The client's fixed tables: faces, emoticon codes and pictures, and the search conditions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/ClientTables.h"

namespace {

// The samples from 0 to 135 follow 126 plus the index, so 135 gives 261, while 136 and 137 leave
// that run for 124 and 125. Index 138 and the other values outside the table, -1 included, expect
// face 0's picture, 126.
TEST(FaceTable, IndexesMapToTheirPicturesAndPastTheTableToFaceZero)
{
    struct Case
    {
        int nFace;
        UINT nImage;
    } cases[] = {{0, 126},   {1, 127},   {135, 261},   {136, 124}, {137, 125},
                 {138, 126}, {255, 126}, {65535, 126}, {-1, 126}};
    for (const Case& c : cases)
        EXPECT_EQ(FaceImageId(c.nFace), c.nImage) << "face " << c.nFace;
}

TEST(EmoticonTable, CodesAreDistinctTwoCharacterCodesWithTheirOwnPictures)
{
    std::set<std::u16string> codes;
    std::set<UINT> images;
    for (int i = 0; i < EMOTICON_COUNT; ++i) {
        std::u16string code = EmoticonCodeTable[i];
        ASSERT_EQ(code.size(), 2u) << i;
        EXPECT_EQ(code[0], u'\x14') << i;
        codes.insert(code);
        images.insert(EmoticonImageTable[i]);
        EXPECT_EQ(EmoticonImageTable[i], 262u + static_cast<UINT>(i));
    }
    // A set drops duplicates, so one repeated code would leave it smaller than the table.
    EXPECT_EQ(codes.size(), static_cast<size_t>(EMOTICON_COUNT));
    EXPECT_EQ(images.size(), static_cast<size_t>(EMOTICON_COUNT));
    // Spot checks at both ends and across the jumps of the code list.
    EXPECT_EQ(EmoticonCodeTable[0][1], u'\x4F');
    // An unbroken run from 0x4F would reach 0x60 at index 17, so 0xA1 here lies past a jump.
    EXPECT_EQ(EmoticonCodeTable[17][1], u'\xA1');
    EXPECT_EQ(EmoticonCodeTable[78][1], u'\x7F');
    EXPECT_EQ(EmoticonCodeTable[104][1], u'\xC7');
}

TEST(SearchTables, HoldTheScreensTextsInOrder)
{
    // Order matters beyond display: the find-friend test taps the fourth province row and expects
    // province 3 in the request.
    EXPECT_EQ(std::u16string(AgeRangeTable[0]), u"不限");
    EXPECT_EQ(std::u16string(AgeRangeTable[5]), u"41岁以上");
    EXPECT_EQ(std::u16string(GenderTable[2]), u"女");
    EXPECT_EQ(std::u16string(ProvinceTable[11]), u"黑龙江");
    EXPECT_EQ(std::u16string(ProvinceTable[33]), u"西藏");
    EXPECT_EQ(std::u16string(QuickPhraseList[9]), u"我现在很忙，待会再聊。");
}

} // namespace
