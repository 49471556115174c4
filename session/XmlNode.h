// CXmlNode: the small DOM reader of the chat records. A node is a counted handle to shared node data;
// the empty handle stands for "no node". Used by the window thread only.
#pragma once

#include <windows.h>

#include <string_view>

enum XmlError
{
    XMLNODE_ERROR_NONE = 0,
    XMLNODE_ERROR_MISSING_END_TAG = 1,
    XMLNODE_ERROR_NO_ELEMENT = 2,
    XMLNODE_ERROR_EMPTY_FILE = 3,
    XMLNODE_ERROR_MISSING_TAG_NAME = 4,
    XMLNODE_ERROR_MISSING_END_TAG_NAME = 5,
    XMLNODE_ERROR_END_TAG_MISMATCH = 6,
    XMLNODE_ERROR_UNCLOSED_CLEAR_SECTION = 7,
    XMLNODE_ERROR_UNEXPECTED_TOKEN = 8,
    XMLNODE_ERROR_NO_TEXT = 9,
    XMLNODE_ERROR_CANNOT_OPEN = 10,
    XMLNODE_ERROR_NO_ROOT = 11,
    XMLNODE_ERROR_BAD_ENTITY = 12,
    XMLNODE_ERROR_CANNOT_CONVERT = 13,
};

struct XmlParseResult
{
    int m_nError = XMLNODE_ERROR_NONE;
    int m_nLine = 0;   // from 1, when there is an error
    int m_nColumn = 0; // from 1, when there is an error
};

struct XmlNodeData;

class CXmlNode
{
public:
    CXmlNode() = default;
    CXmlNode(const CXmlNode& other);
    CXmlNode(CXmlNode&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
    CXmlNode& operator=(const CXmlNode& other);
    CXmlNode& operator=(CXmlNode&& other) noexcept;
    ~CXmlNode();

    // Errors 3 and above give the empty node, except an unreadable entity (12), which drops only the
    // text that holds it so the rest of a history stays readable; errors 1 and 2 keep the partial tree.
    static CXmlNode ParseFile(const WCHAR* pszPath, const WCHAR* pszRootName, XmlParseResult* pResult);
    static CXmlNode OpenFile(const WCHAR* pszPath, const WCHAR* pszRootName, XmlParseResult* pResult);
    static CXmlNode ParseString(const WCHAR* pszText, const WCHAR* pszRootName, XmlParseResult* pResult);

    BOOL IsEmpty() const { return m_pData == nullptr; }
    const WCHAR* GetName() const;
    BOOL IsDeclaration() const;
    int GetChildCount() const;
    CXmlNode GetChildAt(int nIndex) const;
    // The first child element from *pnPos on whose name equals pszName without regard to case;
    // *pnPos is set behind it.
    CXmlNode FindNextChild(const WCHAR* pszName, int* pnPos) const;
    CXmlNode GetChildNode(const WCHAR* pszName, int n) const;
    int GetTextCount() const;
    const WCHAR* GetText(int nIndex) const;
    int GetClearCount() const;
    const WCHAR* GetClear(int nIndex) const;
    int GetAttributeCount() const;
    const WCHAR* GetAttributeName(int nIndex) const;
    const WCHAR* GetAttributeValue(int nIndex) const;
    CXmlNode GetParent() const;

    CXmlNode AddChild(const WCHAR* pszName, BOOL bDeclaration);
    void Assign(const CXmlNode& other);
    void Release();

private:
    explicit CXmlNode(XmlNodeData* pData);
    // A new child element at the end of pParent's items; pParent holds its one reference.
    static XmlNodeData* AppendChildData(XmlNodeData* pParent, std::u16string_view strName, bool bDeclaration);
    friend class CXmlParser;

    XmlNodeData* m_pData = nullptr;
};
