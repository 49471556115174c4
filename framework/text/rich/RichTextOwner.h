// What a rich-text document needs from the control that owns it (the rich edit control): margins,
// flags, the control itself for its host window, focus, id and position, and its smiley matcher.
#pragma once

#include <windows.h>

class UiWin;
class CSmileyIndex;
class CRichTextIcon;
class CRichTextLine;

class CRichTextOwner
{
public:
    virtual ~CRichTextOwner() = default;

    // The control in the window tree (host window, focus, id, position, posting).
    virtual UiWin* GetOwnerControl() = 0;
    virtual int GetMarginLeft() = 0;
    virtual int GetMarginRight() = 0;
    virtual int GetMarginTop() = 0;
    virtual int GetMarginBottom() = 0;
    virtual BOOL IsReadOnly() = 0;
    virtual BOOL IsSmileyCodeOn() = 0;
    // Set once the owner has been told that the first screen (or all) of a layout is ready. Asked by the
    // layout thread with the document's lock held: a flag read, never a wait.
    virtual BOOL IsComposeReady() = 0;
    // Whether the characters of pRow ending at nIndex spell a registered code: a new icon holding those
    // very characters as its codes (the caller takes them out of the row), or NULL. Called on the layout
    // thread too.
    virtual CRichTextIcon* SmileyMatchDoc(CRichTextLine* pRow, UINT nIndex) = 0;
    // The codes the matcher knows, so a layout asks it only at characters that end one; NULL when the
    // owner keeps no index (it is then asked at every character that could end a code). Asked once per
    // layout with the document's lock held; the index stays as it is while the layout runs.
    virtual const CSmileyIndex* GetSmileyIndex() { return nullptr; }
};
