// CChatRecordWnd ("聊天记录"): the stored chat record of one contact as the chat window's bubbles,
// twenty messages a page aligned to the end of the record. A long press on a message offers "复制";
// "清除" deletes the record file after a question. Run modally; ends with 2.
#pragma once

#include "ClientSession.h"
#include "XmlNode.h"
#include "chat/CopyPopup.h"
#include "controls/ContactHeader.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "lists/MessageList.h"
#include "window/JxManagerWnd.h"

constexpr int RECORD_PAGE_SIZE = 20;

enum RecordPage
{
    RECORD_PAGE_PREVIOUS = 0,
    RECORD_PAGE_NEXT = 1,
    RECORD_PAGE_LAST = 2,
};

class CChatRecordWnd : public CJxManagerWnd
{
public:
    // The entry is copied: the viewer never points into a list that may change under it.
    CChatRecordWnd(CClientSession* pSession, const ContactEntry& entry);
    ~CChatRecordWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoChatRecord"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nKeys, int x, int y) override;
    void OnLButtonUp(UINT nKeys, int x, int y) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void LoadPage(RecordPage page);
    void DrawCopyPopup(HDC hdc);

    // For tests and the owner: the range of messages shown and the record's size.
    int GetTotal() const { return m_nTotal; }
    int GetEnd() const { return m_nEnd; }
    CMessageList* GetList() { return &m_list; }
    UiToolbar* GetToolbar() { return &m_toolbar; }
    BOOL IsPopupShown() const { return m_popup.IsShown(); }
    const RECT& GetPopupRect() const { return m_popup.GetRect(); }

private:
    const WCHAR* ContactName() const;
    void ClearRecord();
    int VisibleHeight() const;

    CClientSession* m_pSession;
    ContactEntry m_entry;
    UiToolbar m_toolbar;
    CContactHeader m_header;
    UiScrollWin m_scroll;
    CMessageList m_list;
    int m_nTotal = 0;
    int m_nEnd = 0;
    CXmlNode m_root;
    CCopyPopup m_popup{m_list, m_scroll};
};
