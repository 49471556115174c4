// CMemberList: the members of a group, each with face, name and number. It owns its MemberEntry rows.
#pragma once

#include "draw/Image.h"
#include "lists/ListEntries.h"
#include "lists/OwningList.h"

class CMemberList : public COwningList<MemberEntry>
{
public:
    CMemberList();
    ~CMemberList() override = default;

    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;

private:
    CImage* m_pFrame;
};
