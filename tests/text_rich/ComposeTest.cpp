// The layout thread: callbacks for short and long texts, a document destroyed in the middle of a long
// layout, no thread to be had, and the window thread reading the rows while they are built.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../framework_drawing/DrawingTestUtil.h"
#include "RichTextTestUtil.h"
#include "draw/Skin.h"
#include "jxplat/devicetemplate.h"
#include "jxtest/harness.h"
#include "jxplat/thread.h"

namespace {

const DWORD WAIT_MS = 30000; // a guard against hanging, never a measure

// Mixed Chinese, Latin, smiley codes, links and paragraphs, about n characters.
std::u16string MixedText(size_t n)
{
    const std::u16string pieces[] = {
        u"你好，世界。", u"Hello world, ",         u":-) ", u"\x8Dwww.kivo.cn\x8F ",
        u"囧 ",          u"longlonglonglongword ", u"\r"};
    std::u16string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += pieces[(i * 7 + i / 3) % 7];
    text.resize(n);
    return text;
}

class ComposeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(jxplat::InstallDeviceTemplate());
        // The smiley pictures are loaded up front; the layout thread only reads them.
        InitSmileyTable();
        GetResV2Module();
    }

    CRichTextDoc* Compose(const std::u16string& text, int nWidth = 400)
    {
        m_pDoc.reset(NewTestDoc(m_pOwner.get(), nWidth));
        m_pDoc->ClearLines();
        m_pDoc->SetText(text.c_str(), TRUE);
        return m_pDoc.get();
    }
    // The done callback, then the thread's last step (it clears the running mark after the callback).
    bool WaitDone()
    {
        return WaitForSingleObject(m_pOwner->m_hDone, WAIT_MS) == WAIT_OBJECT_0 &&
               jxtest::CHarness::WaitUntil([&] { return !m_pDoc->IsComposing(); }, WAIT_MS);
    }

    std::unique_ptr<CTestOwner> m_pOwner = std::make_unique<CTestOwner>();
    std::unique_ptr<CRichTextDoc> m_pDoc;
};

TEST_F(ComposeTest, ShortTextReportsOnlyTheEnd)
{
    std::u16string text;
    for (int i = 0; i < 10; ++i)
        text += u"line\r";
    Compose(text);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(std::vector<std::string>{"done"}, m_pOwner->Events());
    EXPECT_EQ(11, m_pDoc->GetLineCount()); // ten lines and the closing row
}

// Each row's height, width taken, content's right edge and uniform flag: what the layout keeps of a
// row beside its elements.
std::string RowShapes(CRichTextDoc* pDoc)
{
    std::string out;
    for (int r = 0; r < pDoc->GetLineCount(); ++r) {
        CRichTextLine* pRow = pDoc->GetLine(static_cast<UINT>(r));
        out += std::to_string(pRow->GetHeight()) + "," + std::to_string(pRow->GetTotalWidth()) + "," +
               std::to_string(pRow->GetContentRight()) + (pRow->IsUniform() ? "u" : "") + "|";
    }
    return out;
}

// The first screen comes once, before the end, and the rows are those the synchronous layout makes, in
// a wide row and in a narrow one that wraps nearly every word; meanwhile the window thread paints and
// hit-tests the rows being built.
TEST_F(ComposeTest, LongTextReportsTheFirstScreenThenTheEnd)
{
    const std::u16string text = MixedText(20000);
    for (int nWidth : {400, 97}) {
        SCOPED_TRACE(nWidth);
        m_pOwner = std::make_unique<CTestOwner>();
        Compose(text, nWidth);
        CCanvas canvas(400, 600);
        RECT rc = {0, 0, 400, 600};
        int nPaints = 0;
        while (WaitForSingleObject(m_pOwner->m_hDone, 0) != WAIT_OBJECT_0) {
            m_pDoc->Paint(canvas.Dc(), &rc, &rc);
            int l = 0;
            int c = 0;
            m_pDoc->PositionFromPoint(100, 300, &l, &c);
            m_pDoc->GetTextLength();
            ++nPaints;
        }
        ASSERT_TRUE(WaitDone());
        EXPECT_EQ((std::vector<std::string>{"first screen", "done"}), m_pOwner->Events());

        CTestOwner syncOwner;
        std::unique_ptr<CRichTextDoc> pSync(NewTestDoc(&syncOwner, nWidth));
        pSync->ClearLines();
        pSync->SetText(text.c_str(), FALSE);
        EXPECT_EQ(DescribeRows(pSync.get(), true), DescribeRows(m_pDoc.get(), true));
        EXPECT_EQ(RowShapes(pSync.get()), RowShapes(m_pDoc.get()));
        EXPECT_EQ(pSync->GetTextLength(), m_pDoc->GetTextLength());
        EXPECT_GT(nPaints, 0);
    }
}

// An owner that holds the layout in the middle of its text until the test opens the gate.
class GatedOwner : public CTestOwner
{
public:
    GatedOwner()
        : m_hMid(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_hGate(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~GatedOwner() override
    {
        CloseHandle(m_hMid);
        CloseHandle(m_hGate);
    }
    // Layout thread, without the document's lock: the first screen holds the layout until the test opens
    // the gate.
    static void OnFirstScreenHeld(CRichTextOwner* pOwner, int nAdjust)
    {
        auto* p = static_cast<GatedOwner*>(pOwner);
        CTestOwner::OnFirstScreen(pOwner, nAdjust);
        SetEvent(p->m_hMid);
        WaitForSingleObject(p->m_hGate, WAIT_MS);
    }
    HANDLE m_hMid;
    HANDLE m_hGate;
};

// A document destroyed while 100 KB are laid out: the layout stops before its next element, the
// destructor returns, and no end is reported.
TEST_F(ComposeTest, DestroyDuringALongLayoutStopsIt)
{
    GatedOwner owner;
    auto* pDoc = NewTestDoc(&owner, 400);
    pDoc->SetCallbacks(&GatedOwner::OnFirstScreenHeld, &CTestOwner::OnComposeDone);
    pDoc->ClearLines();
    const std::u16string text = MixedText(100 * 1024);
    pDoc->SetText(text.c_str(), TRUE);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner.m_hMid, WAIT_MS));
    EXPECT_LT(pDoc->GetTextLength(), static_cast<int>(text.size()) / 2);

    // The stop the destructor asks for, asked while the layout is held in the middle of the text.
    pDoc->RequestStop();
    SetEvent(owner.m_hGate);
    delete pDoc;
    EXPECT_EQ(std::vector<std::string>{"first screen"}, owner.Events());
}

// No thread to be had: the text is laid out before SetText returns, both callbacks on the caller's thread.
TEST_F(ComposeTest, WithoutAThreadTheLayoutRunsHere)
{
    jxplat::FailThreadCreations(1);
    Compose(MixedText(20000));
    jxplat::FailThreadCreations(0);
    EXPECT_FALSE(m_pDoc->IsComposing());
    EXPECT_EQ((std::vector<std::string>{"first screen (here)", "done (here)"}), m_pOwner->Events());
    EXPECT_GT(m_pDoc->GetLineCount(), 100);

    // A later layout gets its thread again.
    m_pOwner = std::make_unique<CTestOwner>();
    Compose(u"a\rb");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(std::vector<std::string>{"done"}, m_pOwner->Events());
}

// Edits wait for the layout: while it runs the document refuses them, and takes them again after.
TEST_F(ComposeTest, EditsAreRefusedWhileTheLayoutRuns)
{
    GatedOwner owner;
    std::unique_ptr<CRichTextDoc> pDoc(NewTestDoc(&owner, 400));
    pDoc->SetCallbacks(&GatedOwner::OnFirstScreenHeld, &CTestOwner::OnComposeDone);
    pDoc->ClearLines();
    pDoc->SetText(MixedText(20000).c_str(), TRUE);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner.m_hMid, WAIT_MS));
    const int nLength = pDoc->GetTextLength();
    pDoc->OnChar(u'x', 0, FALSE);
    pDoc->SetText(u"other", TRUE);
    EXPECT_EQ(nLength, pDoc->GetTextLength());
    SetEvent(owner.m_hGate);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owner.m_hDone, WAIT_MS));
    ASSERT_TRUE(jxtest::CHarness::WaitUntil([&] { return !pDoc->IsComposing(); }, WAIT_MS));
    const int nDone = pDoc->GetTextLength();
    pDoc->SetCaretLine(0);
    pDoc->SetCaretCol(0);
    pDoc->OnChar(u'x', 0, FALSE);
    EXPECT_EQ(nDone + 1, pDoc->GetTextLength());
}

} // namespace
