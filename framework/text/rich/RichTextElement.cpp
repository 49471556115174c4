/*
 * Measures, draws, copies and animates the elements that rich text rows hold: characters, smiley
 * icons and pictures. Measure sets an element's size, and Draw uses it to stand the element on the
 * bottom edge of the rectangle it is given. Drawing a GIF starts a timer; its ticks advance the
 * image, repaint through the control and set the timer again, until the element is out of view or
 * destroyed. The timer records are shared by all elements, keyed by element and by image, so an
 * image must leave them before it is deleted.
 */
#include "rich/RichTextElement.h"

#include <algorithm>
#include <map>
#include <set>

#include "controls/UiWin.h"
#include "draw/FontCache.h"
#include "draw/Image.h"
#include "lines/Smileys.h"
#include "lines/TextChars.h"
#include "rich/ElementPool.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextOwner.h"

namespace {

const COLORREF SELECTED_TEXT_COLOR = 0xFFFFFF;
const int PICTURE_PAD_LEFT = 10;
const int PICTURE_PAD_RIGHT = 4;
// Room made with an element's first code: a smiley code is a few characters.
const UINT CODES_AT_ONCE = 4;

// Window thread: the elements whose animation timer runs, so a timer that outlived its element (its
// WM_TIMER already queued) finds nothing, and when each shared picture may show its next frame.
std::set<CRichTextElement*>& Animated()
{
    // Never deleted, so the set is still there for elements destroyed while statics are torn down
    // at exit.
    static auto* s_pSet = new std::set<CRichTextElement*>;
    return *s_pSet;
}

std::map<CImage*, DWORD>& FrameDue()
{
    static auto* s_pMap = new std::map<CImage*, DWORD>;
    return *s_pMap;
}

// NULL when any link from element to window is unset; the element then gets no timer.
HWND HostOf(const CRichTextElement* pElement)
{
    CRichTextDoc* pDoc = pElement->m_pDoc;
    CRichTextOwner* pOwner = pDoc ? pDoc->GetOwner() : nullptr;
    UiWin* pControl = pOwner ? pOwner->GetOwnerControl() : nullptr;
    return pControl ? pControl->GetHostWnd() : nullptr;
}

UINT_PTR TimerIdOf(const CRichTextElement* pElement)
{
    return reinterpret_cast<UINT_PTR>(pElement);
}

// For icons and pictures only: whatever is not an icon is cast to a picture, so a character must
// not come here.
CImage*& ImageOf(CRichTextElement* pElement)
{
    if (pElement->GetType() == ELEMENT_ICON)
        return static_cast<CRichTextIcon*>(pElement)->m_pImage;
    return static_cast<CRichTextPicture*>(pElement)->m_pImage;
}

// The field serves as a flag: it points at the element itself while its timer runs and is null
// otherwise.
CRichTextElement*& AnimTimerOf(CRichTextElement* pElement)
{
    if (pElement->GetType() == ELEMENT_ICON)
        return static_cast<CRichTextIcon*>(pElement)->m_pAnimTimer;
    return static_cast<CRichTextPicture*>(pElement)->m_pAnimTimer;
}

// Returns at once when no timer runs, so destructors call it unconditionally. It reads the
// element's image, so it must run while that image pointer is still the one the animation began
// with.
void StopAnimation(CRichTextElement* pElement)
{
    CRichTextElement*& pTimer = AnimTimerOf(pElement);
    if (!pTimer)
        return;
    if (HWND hWnd = HostOf(pElement))
        KillTimer(hWnd, TimerIdOf(pElement));
    pTimer = nullptr;
    // Must come before the search below, or the element would find itself and the image's due time
    // would never be dropped. It also makes a late timer harmless when there was no window left to
    // kill it in.
    Animated().erase(pElement);
    CImage* pImage = ImageOf(pElement);
    bool bShared = std::any_of(Animated().begin(), Animated().end(),
                               [&](CRichTextElement* p) { return ImageOf(p) == pImage; });
    if (!bShared)
        FrameDue().erase(pImage);
}

void CALLBACK AnimationTimerProc(HWND hWnd, UINT, UINT_PTR nId, DWORD);

void ScheduleFrame(CRichTextElement* pElement, HWND hWnd)
{
    CImage* pImage = ImageOf(pElement);
    DWORD dwDelay = std::max<DWORD>(pImage->GetFrameDelay(), 10);
    SetTimer(hWnd, TimerIdOf(pElement), dwDelay, AnimationTimerProc);
}

void BeginAnimation(CRichTextElement* pElement)
{
    HWND hWnd = HostOf(pElement);
    if (!hWnd || !ImageOf(pElement))
        return;
    AnimTimerOf(pElement) = pElement;
    Animated().insert(pElement);
    // emplace leaves an existing due time alone, so an icon joining a running animation does not
    // hurry the shared image. A new image is due at once, so its first tick advances it.
    FrameDue().emplace(ImageOf(pElement), GetTickCount());
    ScheduleFrame(pElement, hWnd);
}

// One picture shared by several icons shows its next frame once per frame delay, whichever icon's timer
// comes first.
void AdvanceFrame(CImage* pImage)
{
    // With a delay of 100, a tick at 1000 shows the next frame and sets the due time to 1100;
    // another icon's tick at 1003 gets -97 and leaves the frame as it is. The signed difference
    // also holds when the tick count wraps: now 0xFFFFFFFA and due 0x5E still give -100.
    DWORD dwNow = GetTickCount();
    DWORD& dwDue = FrameDue()[pImage];
    if (static_cast<LONG>(dwNow - dwDue) < 0)
        return;
    pImage->SetCurrentFrame(static_cast<UINT>(pImage->GetCurrentFrame() + 1));
    dwDue = dwNow + pImage->GetFrameDelay();
}

void CALLBACK AnimationTimerProc(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    auto* pElement = reinterpret_cast<CRichTextElement*>(nId);
    // The id is only an address until the set confirms it, so nothing may be read through it
    // before this test.
    if (!Animated().count(pElement)) {
        KillTimer(hWnd, nId);
        return;
    }
    CRichTextDoc* pDoc = pElement->m_pDoc;
    UiWin* pControl = pDoc && pDoc->GetOwner() ? pDoc->GetOwner()->GetOwnerControl() : nullptr;
    CImage* pImage = ImageOf(pElement);
    if (!pControl || !pImage) {
        StopAnimation(pElement);
        return;
    }
    RECT rc;
    pElement->GetRect(&rc);
    // From document to control coordinates: an element with its bottom at 540 and a scroll
    // position of -600 ends at -60, which is out of view.
    OffsetRect(&rc, 0, pDoc->GetScrollTop());
    if (rc.bottom <= 0 || rc.top >= pControl->GetHeight()) {
        StopAnimation(pElement);
        pImage->SetCurrentFrame(1); // the next Draw starts it again from the start
        return;
    }
    AdvanceFrame(pImage);
    // Repainted through the control, so the picture is drawn over its real background.
    rc.top = std::max<LONG>(rc.top, 0);
    rc.bottom = std::min<LONG>(rc.bottom, pControl->GetHeight());
    pControl->Invalidate(&rc);
    pControl->Update();
    // The timer is set afresh after every tick because the delay is asked of the image each time
    // and may change from frame to frame.
    KillTimer(hWnd, nId);
    ScheduleFrame(pElement, hWnd);
}

} // namespace

CRichTextElement::~CRichTextElement()
{
    // The elements go first, as deleting the array does not delete what it points to. With no
    // array the count is 0 and nothing is touched.
    DeleteCodes(0, GetCodeCount());
    delete m_pCodes;
}

void CRichTextElement::SetRect(int x, int y, int nWidth, int nHeight, UINT nFlags)
{
    if (!(nFlags & ELEMENT_RECT_KEEP_SIZE)) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    if (!(nFlags & ELEMENT_RECT_KEEP_POS)) {
        m_nX = x;
        m_nY = y;
    }
}

// Index -1 appends, and lower values are refused before an array is made. An added code belongs to
// this element, which deletes it in its destructor unless it is taken out first.
BOOL CRichTextElement::AddCode(CRichTextElement* pCode, int nIndex)
{
    if (nIndex < -1)
        return FALSE;
    if (!m_pCodes) {
        m_pCodes = new CPtrArray;
        m_pCodes->Grow(CODES_AT_ONCE);
    }
    void* p = pCode;
    return nIndex == -1 ? m_pCodes->Add(p) : m_pCodes->InsertAt(p, static_cast<UINT>(nIndex));
}

// Takes codes out without deleting them, so the caller must already hold their pointers;
// DeleteCodes is the one that destroys them. The count is clamped: with 5 codes, asking for 10
// from index 3 removes 2.
UINT CRichTextElement::RemoveCodes(UINT nFirst, UINT n)
{
    const UINT nCount = GetCodeCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    const UINT nRemoved = std::min(n, nCount - nFirst);
    m_pCodes->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

UINT CRichTextElement::DeleteCodes(UINT nFirst, UINT n)
{
    const UINT nCount = GetCodeCount();
    if (nFirst >= nCount || n == 0)
        return 0;
    const UINT nRemoved = std::min(n, nCount - nFirst);
    for (UINT i = nFirst; i < nFirst + nRemoved; ++i)
        delete static_cast<CRichTextElement*>(m_pCodes->GetAt(i));
    m_pCodes->RemoveRange(nFirst, nRemoved);
    return nRemoved;
}

CRichTextElement* CRichTextElement::GetCode(UINT i)
{
    return i < GetCodeCount() ? static_cast<CRichTextElement*>(m_pCodes->GetAt(i)) : nullptr;
}

UINT CRichTextElement::GetCodeCount()
{
    return m_pCodes ? m_pCodes->GetCount() : 0;
}

// Drops the array but not the codes in it, which must have another holder by now.
void CRichTextElement::FreeCodes()
{
    delete m_pCodes;
    m_pCodes = nullptr;
}

// Copies neither m_pDoc nor the codes; the Clone methods see to those.
void CRichTextElement::CopyTo(CRichTextElement* pTarget)
{
    if (!pTarget)
        return;
    pTarget->SetRect(m_nX, m_nY, m_nWidth, m_nHeight, 0);
    pTarget->m_bSelected = m_bSelected;
    pTarget->m_bUnit = m_bUnit;
    pTarget->m_nValue = m_nValue;
}

void CRichTextElement::GetRect(RECT* prc) const
{
    if (prc)
        *prc = RECT{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight};
}

BOOL CRichTextChar::Measure(int* pnWidth, int* pnHeight)
{
    // The width cache is under the document's lock. The lock is recursive, so a thread that
    // already holds it may call this too.
    if (m_pDoc) {
        CRichTextDocLock lock(m_pDoc);
        MeasureLocked();
    } else {
        MeasureLocked();
    }
    if (pnWidth)
        *pnWidth = m_nWidth;
    if (pnHeight)
        *pnHeight = m_nHeight;
    return TRUE;
}

void CRichTextChar::MeasureLocked()
{
    const WCHAR ch = static_cast<WCHAR>(m_nValue);
    // Characters above U+4E00 are taken as square without asking the font: at size 25, U+4E2D is
    // 25 by 25. U+4E00 itself goes on to the tests below. Without a document there is no measuring
    // context, and the width is 0.
    if (ch > 0x4E00) {
        m_nWidth = m_nHeight = m_nFontSize;
    } else if (IsFormatChar(ch)) {
        m_nWidth = m_nHeight = 0;
    } else {
        m_nHeight = m_nFontSize;
        m_nWidth =
            m_pDoc ? m_pDoc->MeasureCharWidthLocked(ch, m_nFontSize, m_nWeight, m_bUnderline, m_bItalic) : 0;
    }
}

void CRichTextChar::Draw(HDC hdc, const RECT* prc, const RECT*)
{
    const WCHAR ch = static_cast<WCHAR>(m_nValue);
    if (!prc || IsFormatChar(ch) || ch == u'\r' || IsLinkMarker(ch))
        return;
    SetTextColor(hdc, m_bSelected ? SELECTED_TEXT_COLOR : m_crColor);
    HGDIOBJ hOld =
        SelectObject(hdc, GetFont(m_nFontSize, m_nWeight, m_bUnderline || m_bUnit, m_bItalic, 0, 0));
    // Aligned to the bottom, so characters of different sizes in a row share a lower edge: bottom
    // 100 and height 25 start at 75.
    ExtTextOutW(hdc, prc->left, prc->bottom - m_nHeight, 0, prc, &ch, 1, nullptr);
    SetTextColor(hdc, m_crColor);
    SelectObject(hdc, hOld);
}

// A document holds one per character, read and written at every layout: one cache line each.
static_assert(sizeof(void*) != 8 || sizeof(CRichTextChar) <= 64, "a character element outgrew a cache line");

CRichTextElement* CRichTextChar::Clone()
{
    auto* pClone = new CRichTextChar;
    CopyTo(pClone);
    pClone->m_pDoc = m_pDoc;
    return pClone;
}

void CRichTextChar::CopyTo(CRichTextElement* pTarget)
{
    if (!pTarget)
        return;
    // The cast needs this test; a target of another type gets only the state common to all
    // elements.
    if (pTarget->GetType() == ELEMENT_CHAR) {
        auto* pChar = static_cast<CRichTextChar*>(pTarget);
        pChar->m_crColor = m_crColor;
        pChar->m_bItalic = m_bItalic;
        pChar->m_bUnderline = m_bUnderline;
        pChar->m_nWeight = m_nWeight;
        pChar->m_nFontSize = m_nFontSize;
    }
    CRichTextElement::CopyTo(pTarget);
}

void* CInlineArrayStorage::Alloc(SIZE_T cbSize)
{
    // The member block serves one allocation at a time. An array that grows asks for its new block
    // while the old one is still in use, so that request goes to the heap, as does one too big for
    // the slots.
    if (m_bInUse || cbSize > sizeof(m_slots))
        return CArrayAllocator::Alloc(cbSize);
    m_bInUse = true;
    return m_slots;
}

void CInlineArrayStorage::Free(void* p)
{
    // The address tells which kind of block comes back; the member block can then be handed out
    // again.
    if (p == m_slots)
        m_bInUse = false;
    else
        CArrayAllocator::Free(p);
}

CRichTextIcon::CRichTextIcon()
{
    m_nType = ELEMENT_ICON;
    m_codes.Grow(CInlineArrayStorage::CODE_SLOTS);
    // The base class reaches codes through m_pCodes, so its methods work on the member array and
    // AddCode never creates one on the heap.
    m_pCodes = &m_codes;
}

CRichTextIcon::~CRichTextIcon()
{
    // The image is not deleted here: it comes from GetSmileyImage and several icons may share it.
    StopAnimation(this);
    DeleteCodes(0, GetCodeCount());
    m_pCodes = nullptr; // the array is a member, gone before the element's own destructor runs
}

void CRichTextIcon::FreeCodes()
{
    // The array is a member and cannot be deleted, so it is only emptied; m_pCodes goes on
    // pointing at it.
    m_codes.RemoveRange(0, m_codes.GetCount());
}

BOOL CRichTextIcon::LoadImage()
{
    if (!m_pEntry)
        return FALSE;
    m_pImage = GetSmileyImage(m_pEntry);
    return m_pImage != nullptr;
}

BOOL CRichTextIcon::Measure(int* pnWidth, int* pnHeight)
{
    if (!m_pImage)
        return FALSE;
    m_nHeight = m_pImage->GetHeight();
    // Two pixels wider than the image unless the source is SMILEY_SOURCE_PROGRAM: an image 24 wide
    // gives 26.
    m_nWidth = m_pImage->GetWidth() + (m_pEntry && m_pEntry->m_nSource == SMILEY_SOURCE_PROGRAM ? 0 : 2);
    if (pnWidth)
        *pnWidth = m_nWidth;
    if (pnHeight)
        *pnHeight = m_nHeight;
    return TRUE;
}

void CRichTextIcon::Draw(HDC hdc, const RECT* prc, const RECT*)
{
    if (!prc || !m_pImage)
        return;
    if (m_nWidth == 0 || m_nHeight == 0)
        UpdateSize();
    RECT rc = {prc->left, prc->bottom - m_nHeight, prc->left + m_nWidth, prc->bottom};
    if (m_pEntry && m_pEntry->m_nSource != SMILEY_SOURCE_SKIN) {
        ++rc.left;
        --rc.right;
    }
    m_pImage->Draw(hdc, &rc, TRUE, FALSE);
    // Only drawing starts the timer, so an icon that was never painted has none, and one stopped
    // out of view resumes when painted again.
    if (m_pImage->IsGif() && !m_pAnimTimer)
        StartAnimation();
}

CWideString CRichTextIcon::GetCodeText()
{
    std::u16string text;
    for (UINT i = 0; i < GetCodeCount(); ++i)
        text += static_cast<WCHAR>(GetCode(i)->GetValue());
    return CWideString(text.c_str());
}

void CRichTextIcon::StartAnimation()
{
    BeginAnimation(this);
}

CRichTextElement* CRichTextIcon::Clone()
{
    auto* pClone = new CRichTextIcon;
    pClone->m_pDoc = m_pDoc;
    CopyTo(pClone);
    // CopyTo leaves the codes out, so each is cloned here; both icons delete their own codes
    // later.
    for (UINT i = 0; i < GetCodeCount(); ++i)
        pClone->AddCode(GetCode(i)->Clone(), static_cast<int>(i));
    return pClone;
}

void CRichTextIcon::CopyTo(CRichTextElement* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget->GetType() == ELEMENT_ICON) {
        auto* pIcon = static_cast<CRichTextIcon*>(pTarget);
        pIcon->m_pEntry = m_pEntry;
        pIcon->LoadImage();
    }
    CRichTextElement::CopyTo(pTarget);
}

CRichTextPicture::~CRichTextPicture()
{
    // Must precede the delete, as it looks up the due time by this image's pointer.
    StopAnimation(this);
    delete m_pImage;
}

BOOL CRichTextPicture::LoadImage(CWideString strPath)
{
    m_strPath = strPath;
    if (!m_strPath.IsEmpty()) {
        auto* pImage = new CImage;
        pImage->LoadFromFile(m_strPath.GetBuffer(), TRUE, TRUE, TRUE);
        // Ends the old image's animation while m_pImage still points to it; the next Draw starts
        // one for the new image. An empty path keeps the image there was, and the result tells
        // that an image object exists, not that the file could be decoded.
        StopAnimation(this);
        delete m_pImage;
        m_pImage = pImage;
    }
    return m_pImage != nullptr;
}

BOOL CRichTextPicture::Measure(int* pnWidth, int* pnHeight)
{
    if (!m_pImage)
        return FALSE;
    // Height 0 means the image's own size, and a positive one scales the width in proportion: a
    // 200 by 100 image at height 50 becomes 100 wide, 114 with padding. A negative height keeps
    // the present size, and so must not add the padding again.
    if (m_nWantedHeight == 0) {
        m_nWidth = m_pImage->GetWidth();
        m_nHeight = m_pImage->GetHeight();
    } else if (m_nWantedHeight > 0) {
        m_nHeight = m_nWantedHeight;
        // A picture that failed to decode has no height to scale by.
        const int nImageHeight = m_pImage->GetHeight();
        m_nWidth =
            nImageHeight > 0
                ? static_cast<int>(static_cast<double>(m_nHeight) * m_pImage->GetWidth() / nImageHeight)
                : 0;
    }
    if (m_nWantedHeight >= 0)
        m_nWidth += PICTURE_PAD_LEFT + PICTURE_PAD_RIGHT;
    if (pnWidth)
        *pnWidth = m_nWidth;
    if (pnHeight)
        *pnHeight = m_nHeight;
    return TRUE;
}

void CRichTextPicture::Draw(HDC hdc, const RECT* prc, const RECT*)
{
    if (!prc)
        return;
    if (!m_pImage)
        LoadImage(m_strPath);
    if (!m_pImage)
        return;
    if (m_nWidth == 0 || m_nHeight == 0)
        UpdateSize();
    // Takes off the padding that Measure added: a width of 114 leaves 100 for the image, starting
    // 10 from the left.
    RECT rc = {prc->left + PICTURE_PAD_LEFT, prc->bottom - m_nHeight,
               prc->left + m_nWidth - PICTURE_PAD_RIGHT, prc->bottom};
    if (m_bSelected) {
        HPEN hPen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
        HGDIOBJ hOldPen = SelectObject(hdc, hPen);
        HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, rc.left - 2, rc.top - 2, rc.right + 2, rc.bottom + 2);
        // The pen must be out of the context before DeleteObject can free it.
        SelectObject(hdc, hOldBrush);
        SelectObject(hdc, hOldPen);
        DeleteObject(hPen);
    }
    if (m_pImage->IsGif()) {
        m_pImage->Draw(hdc, &rc, FALSE, FALSE);
        if (!m_pAnimTimer)
            StartAnimation();
    } else {
        m_pImage->Draw(hdc, &rc, TRUE, TRUE);
    }
}

void CRichTextPicture::StartAnimation()
{
    BeginAnimation(this);
}

CRichTextElement* CRichTextPicture::Clone()
{
    auto* pClone = new CRichTextPicture;
    pClone->m_pDoc = m_pDoc;
    CopyTo(pClone);
    return pClone;
}

void CRichTextPicture::CopyTo(CRichTextElement* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget->GetType() == ELEMENT_PICTURE) {
        auto* pPicture = static_cast<CRichTextPicture*>(pTarget);
        pPicture->m_nWantedHeight = m_nWantedHeight;
        // The target loads the file for itself rather than taking the pointer, since each picture
        // deletes its own image.
        pPicture->LoadImage(m_strPath);
    }
    CRichTextElement::CopyTo(pTarget);
}
