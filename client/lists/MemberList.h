// CMemberList: the members of a group, each with face, name and number. It owns its MemberEntry rows.
#pragma once

#include "controls/UiSimpleList.h"
#include "draw/Image.h"
#include "lists/ListEntries.h"

class CMemberList : public UiSimpleList
{
public:
    CMemberList();
    ~CMemberList() override;

    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;
    void OnDeleteItem(int nRow) override;

    // Appends a row; the list owns the record from now on.
    void AddEntry(MemberEntry* pEntry);
    MemberEntry* GetEntry(int nRow);

private:
    CImage* m_pFrame;
};
