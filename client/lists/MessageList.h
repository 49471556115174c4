// CMessageList: the messages of a conversation as bubbles (own on one look, the peer's on another)
// with sender, time and the text with its emoticons. Each message is laid out once when it is added.
// It owns its ChatMessageEntry rows and their laid-out lines, and keeps the rows' bottoms in one array
// so that painting, hit tests and row rectangles do not walk a long conversation row by row.
#pragma once

#include <vector>

#include "controls/UiSimpleList.h"
#include "draw/Image.h"
#include "lists/ListEntries.h"

constexpr int MESSAGE_TEXT_WIDTH = 424;
constexpr int MESSAGE_FONT_SIZE = 23;

class CMessageList : public UiSimpleList
{
public:
    CMessageList();
    ~CMessageList() override;

    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;
    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    void OnDeleteItem(int nRow) override;
    int GetItemHeight(int nRow) override;
    BOOL GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut) override;
    int ItemFromPoint(int x, int y) override;
    void UpdateHeight() override;

    // Appends a laid-out row; the caller updates the list's height.
    void AddMessage(const WCHAR* pszText, const WCHAR* pszSender, DWORD nSenderUin, const WCHAR* pszTime,
                    BOOL bOwn);
    // Lays the entry's text out into its lines and sets its row height.
    static void MeasureItem(ChatMessageEntry* pEntry);
    ChatMessageEntry* GetEntry(int nRow);

private:
    void DrawBubble(HDC hdc, const ChatMessageEntry& entry, const RECT& rc);

    // The bottoms, made again from the rows after a removal.
    const std::vector<int>& Bottoms();
    int RowTop(int nRow) { return nRow > 0 ? Bottoms()[nRow - 1] : 0; }

    CImage* m_pPeerBubble;
    CImage* m_pOwnBubble;
    std::vector<int> m_vecBottoms; // of each row, from the list's top; rows come only from AddMessage
    bool m_bBottomsStale = false;
};

// The row height of a message whose text is nTextHeight pixels high.
int MessageRowHeight(int nTextHeight);
