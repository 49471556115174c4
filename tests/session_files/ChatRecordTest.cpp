/*
 * Runs the chat record code against files: entries made by BuildChatRecordEntry are appended,
 * queued, flushed or held back by a place, and the record is then read and compared. The file is a
 * complete document after each write, so its closing tag has to move behind every new entry.
 * ReadTexts parses the file as it stands, while OpenChatRecord passes over damage and also deals
 * with what is still queued. The tests use different account and peer numbers and expect exact
 * contents, so they need those records to be absent at the start.
 */
#include <gtest/gtest.h>

#include <expat.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChatRecord.h"
#include "DeviceFiles.h"
#include "TextConvert.h"
#include "XmlNode.h"

namespace {

// What a new record file begins with; entries follow directly, and the closing tag comes last.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";

// A fixed time with single digits: it is written as 3-9 8:05:07, so month, day and hour get no
// leading zero, while minutes and seconds do.
SYSTEMTIME Time()
{
    SYSTEMTIME st{};
    st.wMonth = 3;
    st.wDay = 9;
    st.wHour = 8;
    st.wMinute = 5;
    st.wSecond = 7;
    return st;
}

// The search goes on one character after each hit, so overlapping matches would be counted too.
int CountOf(const std::string& strHay, const std::string& strNeedle)
{
    int n = 0;
    for (size_t i = strHay.find(strNeedle); i != std::string::npos; i = strHay.find(strNeedle, i + 1))
        ++n;
    return n;
}

// Parses the file itself rather than calling OpenChatRecord, so an entry that is still waiting in
// the queue does not show here. An entry without text is kept as an empty string, which keeps the
// count of entries right.
std::vector<std::u16string> ReadTexts(DWORD nOwn, DWORD nPeer, XmlParseResult* pResult)
{
    CXmlNode root = CXmlNode::OpenFile(ChatRecordPath(nOwn, nPeer).GetBuffer(), u"R", pResult);
    std::vector<std::u16string> vecTexts;
    for (int i = 0; i < root.GetChildCount(); ++i) {
        const WCHAR* pszText = root.GetChildAt(i).GetChildNode(u"s", 0).GetText(0);
        vecTexts.push_back(pszText != nullptr ? pszText : u"");
    }
    return vecTexts;
}

TEST(ChatRecord, FirstEntryMakesTheFileAndTheSecondKeepsOneClosingTag)
{
    CWideString strEntry = BuildChatRecordEntry(CHAT_RECORD_FROM_PEER, u"a<b&c", Time());
    ASSERT_EQ(AppendChatRecord(10001, 20002, strEntry.GetBuffer()), 1);
    std::string strFile = ReadDeviceFile(ChatRecordPath(10001, 20002).GetBuffer());
    EXPECT_EQ(strFile,
              std::string(kHeader) + "<m>\n<i>f</i>\n<s>a&lt;b&amp;c</s>\n<t>3-9 8:05:07</t>\n</m>\n</R>\n");

    ASSERT_EQ(
        AppendChatRecord(10001, 20002, BuildChatRecordEntry(CHAT_RECORD_SENT, u"  hi  ", Time()).GetBuffer()),
        1);
    strFile = ReadDeviceFile(ChatRecordPath(10001, 20002).GetBuffer());
    // The tag written after the first entry has to go when the second is added, otherwise that
    // entry would stand behind the end of the root element.
    EXPECT_EQ(CountOf(strFile, "</R>\n"), 1);
    EXPECT_EQ(strFile.substr(strFile.size() - 5), "</R>\n");

    XmlParseResult result;
    std::vector<std::u16string> vecTexts = ReadTexts(10001, 20002, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    // The escaped characters come back as they were given, but the blanks around "hi" do not.
    EXPECT_EQ(vecTexts, (std::vector<std::u16string>{u"a<b&c", u"hi"}));
}

TEST(ChatRecord, RecordCutShortIsRepairedAfterItsLastCompleteEntry)
{
    const WCHAR* pszFolder = u"\\Disk\\JxKivo\\7\\Record";
    // WriteDeviceFile makes the file but not its folder, so the folder has to be there first.
    EnsureDeviceFolder(pszFolder);
    std::string strGood = std::string(kHeader) + "<m>\n<i>f</i>\n<s>one</s>\n<t>1-1 1:00:00</t>\n</m>\n";
    struct Case
    {
        std::string strBytes;
        std::vector<std::u16string> vecExpected;
    } cases[] = {
        {strGood + "<m>\n<i>f</i>\n<s>half", {u"one", u"two"}}, // crash inside an entry
        // a cut-off entry longer than the new one: what is left of it behind the new end is cut away
        {strGood + "<m>\n<i>f</i>\n<s>" + std::string(300, 'x'), {u"one", u"two"}},
        {strGood + "</R", {u"one", u"two"}}, // crash inside the closing tag
        {"<?x", {u"two"}},                   // shorter than the closing tag
        {std::string(kHeader), {u"two"}},    // header only
    };
    // Each case gets a peer number and with it a file of its own, so nothing left by one case can
    // help or spoil the next.
    DWORD nPeer = 1;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDeviceFile(ChatRecordPath(7, nPeer).GetBuffer(), c.strBytes));
        ASSERT_EQ(AppendChatRecord(7, nPeer, BuildChatRecordEntry(u'f', u"two", Time()).GetBuffer()), 1);
        XmlParseResult result;
        EXPECT_EQ(ReadTexts(7, nPeer, &result), c.vecExpected) << c.strBytes;
        EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE) << c.strBytes;
        std::string strFile = ReadDeviceFile(ChatRecordPath(7, nPeer).GetBuffer());
        EXPECT_EQ(strFile.substr(strFile.size() - 5), "</R>\n") << c.strBytes;
        ++nPeer;
    }
}

// Collects the same texts as ReadTexts, but from a root that is already open, so the result of
// OpenChatRecord can be compared as well.
std::vector<std::u16string> EntryTexts(const CXmlNode& root)
{
    std::vector<std::u16string> vecTexts;
    for (int i = 0; i < root.GetChildCount(); ++i) {
        const WCHAR* pszText = root.GetChildAt(i).GetChildNode(u"s", 0).GetText(0);
        vecTexts.push_back(pszText != nullptr ? pszText : u"");
    }
    return vecTexts;
}

// One damaged entry costs only itself: the entries before and after it, and those appended later,
// are all read.
TEST(ChatRecord, ADamagedEntryIsSkippedAndLaterAppendsAreSeen)
{
    const std::string strOne = "<m>\n<i>f</i>\n<s>one</s>\n<t>1-1 1:00:00</t>\n</m>\n";
    const std::string strThree = "<m>\n<i>s</i>\n<s>three</s>\n<t>1-1 1:00:02</t>\n</m>\n";
    struct Case
    {
        const char* pszWhat;
        std::string strDamaged;
    } cases[] = {
        {"invalid UTF-8", "<m>\n<i>f</i>\n<s>b\xFF"
                          "ad</s>\n<t>1-1 1:00:01</t>\n</m>\n"},
        {"a NUL", std::string("<m>\n<i>f</i>\n<s>b\0ad</s>\n<t>1-1 1:00:01</t>\n</m>\n", 44)},
        {"an unclosed entry", "<m>\n<i>f</i>\n<s>half\n"},
        {"a stray closing tag", "</R>\n"},
    };
    DWORD nPeer = 100;
    for (const Case& c : cases) {
        ++nPeer;
        // The damage stands between two good entries and "four" is appended after it. A reader
        // that gave up at the damage would return only "one".
        const std::string strFile = std::string(kHeader) + strOne + c.strDamaged + strThree + "</R>\n";
        EnsureDeviceFolder(u"\\Disk\\JxKivo\\8\\Record");
        ASSERT_TRUE(WriteDeviceFile(ChatRecordPath(8, nPeer).GetBuffer(), strFile));
        ASSERT_EQ(AppendChatRecord(8, nPeer, BuildChatRecordEntry(u's', u"four", Time()).GetBuffer()), 1);
        int nDamaged = 0;
        CXmlNode root = OpenChatRecord(8, nPeer, &nDamaged);
        EXPECT_EQ(EntryTexts(root), (std::vector<std::u16string>{u"one", u"three", u"four"})) << c.pszWhat;
        // A stray closing tag takes no entry with it, so it is not counted; in each of the other
        // cases one entry is lost and the count is 1.
        EXPECT_EQ(nDamaged, std::string(c.pszWhat) == "a stray closing tag" ? 0 : 1) << c.pszWhat;
    }
}

TEST(ChatRecord, ASoundRecordReadsTheSameAsThroughTheWholeFileReader)
{
    for (const WCHAR* pszText : {u"x", u" y & <z> ", u"中文"})
        ASSERT_EQ(AppendChatRecord(9, 1, BuildChatRecordEntry(u'f', pszText, Time()).GetBuffer()), 1);
    // Starting at -1 makes the later check for 0 prove that the count was really set.
    int nDamaged = -1;
    XmlParseResult result;
    EXPECT_EQ(EntryTexts(OpenChatRecord(9, 1, &nDamaged)), ReadTexts(9, 1, &result));
    EXPECT_EQ(nDamaged, 0);
    // Nothing was ever written for peer 2: a record without a file reads as one with no entries.
    EXPECT_EQ(EntryTexts(OpenChatRecord(9, 2, &nDamaged)).size(), 0u); // no record yet
}

// The receive thread queues and flushes while the window thread appends: nothing is lost, and each
// thread's entries stay in the order it gave them.
TEST(ChatRecord, ConcurrentAppendsLoseNothingAndKeepEachThreadsOrder)
{
    const int kPerThread = 200;
    // Gives texts such as f17 or s0, from which the check below learns both the thread that wrote
    // an entry and its turn.
    auto text = [](WCHAR chDirection, int i) {
        WCHAR szText[32];
        swprintf(szText, 32, u"%c%d", chDirection, i);
        return std::u16string(szText);
    };
    std::thread receive([&] {
        for (int i = 0; i < kPerThread; ++i) {
            QueueChatRecordEntry(30001, 40001,
                                 BuildChatRecordEntry(u'f', text(u'f', i).c_str(), Time()).GetBuffer());
            // The entries 0, 3, 6 and so on are left in the queue. Each goes out with the next
            // flush, or earlier if an append of the window thread takes it along.
            if (i % 3 != 0) // now and then two entries go in one write
                EXPECT_EQ(FlushChatRecord(30001, 40001), 1);
        }
        // The last index, 199, is no multiple of 3 and was flushed in the loop, so with 200
        // entries this call finds an empty queue, which also counts as success. With 199 entries
        // the last one, 198, would still be waiting here.
        EXPECT_EQ(FlushChatRecord(30001, 40001), 1);
    });
    std::thread window([&] {
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(AppendChatRecord(30001, 40001,
                                       BuildChatRecordEntry(u's', text(u's', i).c_str(), Time()).GetBuffer()),
                      1);
    });
    receive.join();
    window.join();
    XmlParseResult result;
    std::vector<std::u16string> vecTexts = ReadTexts(30001, 40001, &result);
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    ASSERT_EQ(vecTexts.size(), 2u * kPerThread);
    // The number due next for each thread, f first and s second. A file with f0, s0, f1 moves the
    // pair from 0,0 to 1,0, then 1,1, then 2,1; an entry lost, doubled or out of turn fails the
    // comparison.
    int nNext[2] = {0, 0};
    for (const std::u16string& str : vecTexts) {
        int& n = nNext[str[0] == u'f' ? 0 : 1];
        EXPECT_EQ(str, text(str[0], n));
        ++n;
    }
    EXPECT_EQ(CountOf(ReadDeviceFile(ChatRecordPath(30001, 40001).GetBuffer()), "</R>\n"), 1);
}

// A received message is queued before the windows hear of it and written after: a reply appended in
// between, and the viewer reading in between, both find it in its place.
TEST(ChatRecord, AQueuedEntryKeepsItsPlaceBeforeLaterAppendsAndReads)
{
    QueueChatRecordEntry(31001, 41001, BuildChatRecordEntry(u'f', u"ping", Time()).GetBuffer());
    int nDamaged = -1;
    // The reader sees the entry although no flush has been called yet.
    EXPECT_EQ(EntryTexts(OpenChatRecord(31001, 41001, &nDamaged)), (std::vector<std::u16string>{u"ping"}));
    EXPECT_EQ(FlushChatRecord(31001, 41001), 1); // nothing left to write

    QueueChatRecordEntry(31001, 41001, BuildChatRecordEntry(u'f', u"ping 2", Time()).GetBuffer());
    // The append carries the queued "ping 2" along and puts it in front of its own entry, which is
    // why "pong" comes last.
    ASSERT_EQ(AppendChatRecord(31001, 41001, BuildChatRecordEntry(u's', u"pong", Time()).GetBuffer()), 1);
    EXPECT_EQ(FlushChatRecord(31001, 41001), 1);
    XmlParseResult result;
    EXPECT_EQ(ReadTexts(31001, 41001, &result), (std::vector<std::u16string>{u"ping", u"ping 2", u"pong"}));
    EXPECT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
}

// A message being sent holds its place: the answer read meanwhile, a later append and a read wait
// behind it. Filled, it comes first; given up (the send failed), the others go without it; a deletion
// in between takes the place too, and the fill writes nothing.
TEST(ChatRecord, APlaceHeldForASendKeepsTheAnswerBehindIt)
{
    // The ways in which a held place can end.
    enum class End
    {
        Fill,
        GiveUp,
        Drop, // the place goes out of scope unfilled
        Delete
    };
    struct Case
    {
        End end;
        // The texts expected in the file once the place has ended.
        std::vector<std::u16string> vecTexts;
    } cases[] = {
        {End::Fill, {u"earlier", u"question", u"answer", u"later"}},
        {End::GiveUp, {u"earlier", u"answer", u"later"}},
        {End::Drop, {u"earlier", u"answer", u"later"}},
        {End::Delete, {}},
    };
    DWORD nPeer = 43001;
    for (const Case& c : cases) {
        ++nPeer;
        SCOPED_TRACE(static_cast<int>(c.end));
        ASSERT_EQ(AppendChatRecord(33001, nPeer, BuildChatRecordEntry(u'f', u"earlier", Time()).GetBuffer()),
                  1);
        {
            // Where the place stands is settled here, by being made before the answer is queued.
            // The inner block limits its life: in the Drop case it is the end of this block that
            // lets the waiting entries go.
            CChatRecordPlace place(33001, nPeer);
            QueueChatRecordEntry(33001, nPeer, BuildChatRecordEntry(u'f', u"answer", Time()).GetBuffer());
            // Success here does not mean that the answer is in the file: it waits behind the
            // place, and the read below still finds only "earlier".
            EXPECT_EQ(FlushChatRecord(33001, nPeer), 1);
            QueueChatRecordEntry(33001, nPeer, BuildChatRecordEntry(u's', u"later", Time()).GetBuffer());
            int nDamaged = -1;
            EXPECT_EQ(EntryTexts(OpenChatRecord(33001, nPeer, &nDamaged)),
                      (std::vector<std::u16string>{u"earlier"}));
            CWideString strQuestion = BuildChatRecordEntry(u's', u"question", Time());
            switch (c.end) {
            case End::Fill:
                EXPECT_EQ(place.Fill(strQuestion.GetBuffer()), 1);
                EXPECT_EQ(place.Fill(strQuestion.GetBuffer()), -1) << "a place is filled once";
                break;
            case End::GiveUp:
                place.GiveUp();
                break;
            case End::Drop:
                break;
            case End::Delete:
                // Deleting takes the file, the waiting entries and the place together, so the fill
                // that follows reports -1 and must not bring the record back.
                EXPECT_TRUE(DeleteChatRecord(33001, nPeer));
                EXPECT_EQ(place.Fill(strQuestion.GetBuffer()), -1);
                break;
            }
        }
        XmlParseResult result;
        // ReadTexts looks at the file alone and no flush has run since the place ended, so
        // "answer" and "later" must have been written by the fill, the give-up or the end of the
        // place.
        EXPECT_EQ(ReadTexts(33001, nPeer, &result), c.vecTexts);
        EXPECT_EQ(FlushChatRecord(33001, nPeer), 1);
        EXPECT_EQ(ReadTexts(33001, nPeer, &result), c.vecTexts) << "nothing was left queued";
    }
}

TEST(ChatRecord, AFailedWriteReportsToEveryEntryItCarried)
{
    // A folder where the record file should be: it cannot be opened as a file.
    EnsureDeviceFolder(u"\\Disk\\JxKivo\\32001\\Record\\42001");
    QueueChatRecordEntry(32001, 42001, BuildChatRecordEntry(u'f', u"lost", Time()).GetBuffer());
    // This append tries to write the queued entry together with its own, so the one failure
    // concerns both.
    EXPECT_EQ(AppendChatRecord(32001, 42001, BuildChatRecordEntry(u's', u"lost too", Time()).GetBuffer()),
              -1);
    EXPECT_EQ(FlushChatRecord(32001, 42001), 1); // the failed entries are not written again later
}

// State shared by the three expat handlers below, which get it as their user data.
struct ExpatTexts
{
    std::vector<std::string> vecTexts;
    // Expat may deliver one text in several pieces, so they are joined here until the closing tag
    // arrives.
    std::string strCurrent;
    // True from the start of an s element up to the next tag, so the i and t texts and the line
    // breaks between elements are left out.
    bool bInText = false;
};

void XMLCALL OnStart(void* pUser, const XML_Char* pszName, const XML_Char**)
{
    auto* p = static_cast<ExpatTexts*>(pUser);
    p->bInText = std::string(pszName) == "s";
    p->strCurrent.clear();
}

// An s element without any text still adds an empty string, which keeps the positions in step with
// those of ReadTexts.
void XMLCALL OnEnd(void* pUser, const XML_Char* pszName)
{
    auto* p = static_cast<ExpatTexts*>(pUser);
    if (std::string(pszName) == "s")
        p->vecTexts.push_back(p->strCurrent);
    p->bInText = false;
}

// The data has no terminating NUL, so the length must be used.
void XMLCALL OnData(void* pUser, const XML_Char* pch, int cch)
{
    auto* p = static_cast<ExpatTexts*>(pUser);
    if (p->bInText)
        p->strCurrent.append(pch, static_cast<size_t>(cch));
}

// Generated records with every escape read the same through our reader as through expat.
TEST(ChatRecord, ReaderAgreesWithExpatOnGeneratedRecords)
{
    // Holds the characters that need escaping, blanks, a tab, Chinese characters and an emoji, to
    // reach the different ways a character can be written.
    const char16_t kAlphabet[] = u"ab &<>\"'xyz中文字😀\t01";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    const int kEntries = 300;
    for (int i = 0; i < kEntries; ++i) {
        // The k in front and the z at the end keep blanks and tabs away from the edges, where they
        // would not survive, as the first test shows.
        std::u16string strText(1, u'k');
        size_t nLength = random() % 24;
        for (size_t j = 0; j < nLength; ++j)
            strText += kAlphabet[random() % (std::char_traits<char16_t>::length(kAlphabet))];
        strText += u'z';
        ASSERT_EQ(
            AppendChatRecord(50001, 60001, BuildChatRecordEntry(u'f', strText.c_str(), Time()).GetBuffer()),
            1);
    }
    std::string strFile = ReadDeviceFile(ChatRecordPath(50001, 60001).GetBuffer());
    ExpatTexts expat;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &expat);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnData);
    // The final 1 marks this as the last piece, so expat also reports a document that is not
    // closed.
    ASSERT_EQ(XML_Parse(parser, strFile.data(), static_cast<int>(strFile.size()), 1), XML_STATUS_OK);
    XML_ParserFree(parser);

    XmlParseResult result;
    std::vector<std::u16string> vecOurs = ReadTexts(50001, 60001, &result);
    ASSERT_EQ(result.m_nError, XMLNODE_ERROR_NONE);
    ASSERT_EQ(vecOurs.size(), expat.vecTexts.size());
    ASSERT_EQ(vecOurs.size(), static_cast<size_t>(kEntries));
    // Expat hands out UTF-8, so our UTF-16 texts are converted before they are compared.
    for (size_t i = 0; i < vecOurs.size(); ++i)
        EXPECT_EQ(WideToNarrow(vecOurs[i], CP_UTF8), expat.vecTexts[i]) << i;
}

} // namespace
