// CMessageList: the messages of a conversation as bubbles (own on one look, the peer's on another)
// with sender, time and the text with its emoticons. Each message is laid out once when it is added.
// It owns its ChatMessageEntry rows and their laid-out lines.
#pragma once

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
    void OnDeleteItem(int nRow) override;
    int GetItemHeight(int nRow) override;

    // Appends a laid-out row; the caller updates the list's height.
    void AddMessage(const WCHAR* pszText, const WCHAR* pszSender, DWORD nSenderUin, const WCHAR* pszTime,
                    BOOL bOwn);
    // Lays the entry's text out into its lines and sets its row height.
    static void MeasureItem(ChatMessageEntry* pEntry);
    ChatMessageEntry* GetEntry(int nRow);

private:
    void DrawBubble(HDC hdc, const ChatMessageEntry& entry, const RECT& rc);

    CImage* m_pPeerBubble;
    CImage* m_pOwnBubble;
};

// The row height of a message whose text is nTextHeight pixels high.
int MessageRowHeight(int nTextHeight);
