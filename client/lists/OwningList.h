// COwningList: a simple list whose rows each point to a heap record of type Entry that the list owns;
// a record is deleted with its row, or with the list.
#pragma once

#include "controls/UiSimpleList.h"

template <class Entry> class COwningList : public UiSimpleList
{
public:
    COwningList() = default;
    ~COwningList() override { DeleteAllEntries(); }
    COwningList(const COwningList&) = delete;
    COwningList& operator=(const COwningList&) = delete;

    // -1: every row.
    void OnDeleteItem(int nRow) override
    {
        if (nRow < 0) {
            DeleteAllEntries();
            return;
        }
        if (UiListItem* pItem = GetItem(nRow))
            DeleteEntry(*pItem);
    }

    // Appends a row; the list owns the record from now on.
    void AddEntry(Entry* pEntry)
    {
        UiListItem item;
        item.m_dwData = reinterpret_cast<DWORD_PTR>(pEntry);
        AddItem(item);
    }
    Entry* GetEntry(int nRow)
    {
        UiListItem* pItem = GetItem(nRow);
        return pItem != nullptr ? reinterpret_cast<Entry*>(pItem->m_dwData) : nullptr;
    }

protected:
    static const Entry* EntryOf(const UiListItem& item)
    {
        return reinterpret_cast<const Entry*>(item.m_dwData);
    }

private:
    static void DeleteEntry(UiListItem& item)
    {
        delete reinterpret_cast<Entry*>(item.m_dwData);
        item.m_dwData = 0;
    }
    void DeleteAllEntries()
    {
        for (UiListItem& item : m_vecItems)
            DeleteEntry(item);
    }
};
