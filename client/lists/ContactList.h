// CContactList: the owner-drawn list of the contacts, strangers, groups, sessions and search-result
// pages: person, group and conversation rows with faces (grey for people offline), presence marks,
// names, signatures, unread badges and a row arrow. It owns its rows' ContactEntry records.
#pragma once

#include <memory>
#include <vector>

#include "common/GreyFace.h"
#include "draw/Image.h"
#include "draw/MemDC.h"
#include "lists/ListEntries.h"
#include "lists/OwningList.h"

constexpr int CONTACT_ROW_HEIGHT = 82;

class CContactList : public COwningList<ContactEntry>
{
public:
    CContactList();
    ~CContactList() override = default;

    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;
    // The search-result list shows no arrow.
    void ShowArrow(BOOL bShow) { m_bShowArrow = bShow ? 1 : 0; }

    // Online, then away, then offline people; other rows after them. Equal rows may change order.
    void SortByStatus();
    // Conversations with the most unread messages first; other rows after them.
    void SortByUnread();
    // Strict weak orderings over every mix of row kinds, so the sorts stay defined whatever a page holds.
    static bool CompareByStatus(const ContactEntry* pA, const ContactEntry* pB);
    static bool CompareByUnread(const ContactEntry* pA, const ContactEntry* pB);

    // Grey faces made so far: at most one per face picture.
    size_t GetGreyFaceCount() const { return m_vecGreyFaces.size(); }

private:
    struct GreyFaceEntry
    {
        CGreyFace face;
        WORD nFace;
    };

    void DrawRowBackground(HDC hdc, int nRow, const RECT& rcRow);
    void DrawPersonRow(HDC hdc, const ContactEntry& entry, const RECT& rc);
    void DrawGroupOrConversationRow(HDC hdc, ContactEntry& entry, const RECT& rc);
    void DrawConversationBadge(HDC hdc, const ContactEntry& entry, const RECT& rc);
    void DrawIconAndFrame(HDC hdc, CImage* pIcon, const RECT& rc);
    void DrawArrow(HDC hdc, const RECT& rc);
    // The face by presence in rcFace (with the away mark in rcOverlay), then its frame.
    void DrawPersonFace(HDC hdc, const ContactEntry& entry, const RECT& rcFace, const RECT& rcOverlay);
    const CGreyFace* GreyFaceFor(int nFace);
    template <class Compare> void SortRows(Compare compare);

    CImage* m_pFrame;
    CImage* m_pAwayOverlay;
    CImage* m_pArrow;
    CImage* m_pGroupOn;
    CImage* m_pGroupOff;
    CMemDC m_selection;
    CImage* m_pSystemIcon;
    CImage* m_pBadge;
    int m_bShowArrow = 1;
    std::vector<std::unique_ptr<GreyFaceEntry>> m_vecGreyFaces;
};

// The name a person row shows: the remark, else the nickname, else the number.
const CWideString& ContactDisplayName(const ContactEntry& entry);
// The person row's second line: the number for a search result, else the signature (may be empty).
const CWideString& ContactSecondLine(const ContactEntry& entry);
// The unread badge's text: the count, at most "99"; empty for no unread message.
CWideString UnreadBadgeText(DWORD nUnread);
