/*
 * Manages an XML tree through counted handles to shared nodes. A parent's child list holds counted
 * handles while the link back up is a bare pointer, so the two never keep each other alive, and
 * Release has to clear that link when a parent goes. Reads on an empty handle give null, zero or
 * another empty handle. AppendChildData is where children enter the tree, for AddChild and the
 * parser alike.
 */
#include "XmlNode.h"

#include "XmlNodeData.h"

#include <vector>

namespace {

bool NamesEqual(const std::u16string& strName, const WCHAR* pszName)
{
    return pszName != nullptr && _wcsicmp(strName.c_str(), pszName) == 0;
}

template <class Item>
const WCHAR* ItemText(const std::vector<Item>& vec, int nIndex, const WCHAR* (*get)(const Item&))
{
    if (nIndex < 0 || nIndex >= static_cast<int>(vec.size()))
        return nullptr;
    return get(vec[static_cast<size_t>(nIndex)]);
}

const WCHAR* PlainText(const std::u16string& str)
{
    return str.c_str();
}

} // namespace

CXmlNode::CXmlNode(XmlNodeData* pData) : m_pData(pData)
{
    if (m_pData != nullptr)
        ++m_pData->m_nRefs;
}

CXmlNode::CXmlNode(const CXmlNode& other) : CXmlNode(other.m_pData) {}

CXmlNode& CXmlNode::operator=(const CXmlNode& other)
{
    Assign(other);
    return *this;
}

CXmlNode& CXmlNode::operator=(CXmlNode&& other) noexcept
{
    // Without this test a self-move would release the node and leave the handle empty.
    if (this != &other) {
        Release();
        m_pData = other.m_pData;
        other.m_pData = nullptr;
    }
    return *this;
}

CXmlNode::~CXmlNode()
{
    Release();
}

void CXmlNode::Assign(const CXmlNode& other)
{
    if (other.m_pData != nullptr)
        ++other.m_pData->m_nRefs;
    Release();
    m_pData = other.m_pData;
}

// Freeing node data detaches it from its parent and lets go of its children, whose parent link is
// cleared first so that a child still held elsewhere never points at freed data. Children whose last
// reference goes are freed from a list here rather than by recursion, however deep the tree.
void CXmlNode::Release()
{
    XmlNodeData* pData = m_pData;
    // Emptied first, so a second Release, such as the destructor's after an explicit call, does
    // nothing.
    m_pData = nullptr;
    if (pData == nullptr || --pData->m_nRefs > 0)
        return;
    std::vector<XmlNodeData*> vecDead;
    for (XmlNodeData* pDead = pData; pDead != nullptr;) {
        pDead->m_pParent = nullptr;
        for (CXmlNode& child : pDead->m_vecChildren) {
            XmlNodeData* pChild = child.m_pData;
            // The handle is emptied by hand because delete pDead destroys m_vecChildren, and a
            // handle still filled would drop its count again and recurse.
            child.m_pData = nullptr;
            if (pChild == nullptr)
                continue;
            pChild->m_pParent = nullptr;
            if (--pChild->m_nRefs == 0)
                vecDead.push_back(pChild);
        }
        delete pDead;
        pDead = nullptr;
        if (!vecDead.empty()) {
            pDead = vecDead.back();
            vecDead.pop_back();
        }
    }
}

const WCHAR* CXmlNode::GetName() const
{
    return m_pData != nullptr ? m_pData->m_strName.c_str() : nullptr;
}

BOOL CXmlNode::IsDeclaration() const
{
    return m_pData != nullptr && m_pData->m_bDeclaration;
}

int CXmlNode::GetChildCount() const
{
    return m_pData != nullptr ? static_cast<int>(m_pData->m_vecChildren.size()) : 0;
}

CXmlNode CXmlNode::GetChildAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetChildCount())
        return CXmlNode();
    // The copy adds a reference, so the child can outlive its parent; GetParent then gives the
    // empty handle.
    return m_pData->m_vecChildren[static_cast<size_t>(nIndex)];
}

CXmlNode CXmlNode::FindNextChild(const WCHAR* pszName, int* pnPos) const
{
    // With children a, b, A and the name a, successive calls return index 0 and set *pnPos to 1,
    // return index 2 and set it to 3, then give the empty handle and leave 3.
    int nStart = (pnPos != nullptr && *pnPos > 0) ? *pnPos : 0;
    for (int i = nStart; i < GetChildCount(); ++i) {
        const CXmlNode& child = m_pData->m_vecChildren[static_cast<size_t>(i)];
        if (!NamesEqual(child.m_pData->m_strName, pszName))
            continue;
        if (pnPos != nullptr)
            *pnPos = i + 1;
        return child;
    }
    return CXmlNode();
}

CXmlNode CXmlNode::GetChildNode(const WCHAR* pszName, int n) const
{
    // n counts matches from 0, so n = 2 takes the third; a negative n skips the loop and gives the
    // empty handle.
    int nPos = 0;
    for (int i = 0; i <= n; ++i) {
        CXmlNode found = FindNextChild(pszName, &nPos);
        if (found.IsEmpty() || i == n)
            return found;
    }
    return CXmlNode();
}

int CXmlNode::GetTextCount() const
{
    return m_pData != nullptr ? static_cast<int>(m_pData->m_vecTexts.size()) : 0;
}

const WCHAR* CXmlNode::GetText(int nIndex) const
{
    return m_pData != nullptr ? ItemText(m_pData->m_vecTexts, nIndex, PlainText) : nullptr;
}

int CXmlNode::GetClearCount() const
{
    return m_pData != nullptr ? static_cast<int>(m_pData->m_vecClears.size()) : 0;
}

const WCHAR* CXmlNode::GetClear(int nIndex) const
{
    return m_pData != nullptr ? ItemText(m_pData->m_vecClears, nIndex, PlainText) : nullptr;
}

int CXmlNode::GetAttributeCount() const
{
    return m_pData != nullptr ? static_cast<int>(m_pData->m_vecAttributes.size()) : 0;
}

const WCHAR* CXmlNode::GetAttributeName(int nIndex) const
{
    if (m_pData == nullptr)
        return nullptr;
    // The item type is spelled out because it cannot be deduced from a lambda; once it is given,
    // the lambda converts to the function pointer.
    return ItemText<std::pair<std::u16string, std::u16string>>(
        m_pData->m_vecAttributes, nIndex,
        [](const std::pair<std::u16string, std::u16string>& a) -> const WCHAR* { return a.first.c_str(); });
}

const WCHAR* CXmlNode::GetAttributeValue(int nIndex) const
{
    if (m_pData == nullptr)
        return nullptr;
    return ItemText<std::pair<std::u16string, std::u16string>>(
        m_pData->m_vecAttributes, nIndex,
        [](const std::pair<std::u16string, std::u16string>& a) -> const WCHAR* { return a.second.c_str(); });
}

CXmlNode CXmlNode::GetParent() const
{
    return m_pData != nullptr ? CXmlNode(m_pData->m_pParent) : CXmlNode();
}

CXmlNode CXmlNode::AddChild(const WCHAR* pszName, BOOL bDeclaration)
{
    if (m_pData == nullptr)
        return CXmlNode();
    return CXmlNode(AppendChildData(m_pData, pszName != nullptr ? pszName : u"", bDeclaration != FALSE));
}

XmlNodeData* CXmlNode::AppendChildData(XmlNodeData* pParent, std::u16string_view strName, bool bDeclaration)
{
    XmlNodeData* pChild = new XmlNodeData;
    pChild->m_strName = strName;
    pChild->m_bDeclaration = bDeclaration;
    pChild->m_pParent = pParent;
    // A record entry has three children: room for them at once instead of growing twice.
    if (pParent->m_vecChildren.empty())
        pParent->m_vecChildren.reserve(4);
    // New data starts at count 0; the temporary handle makes it 1 and is moved into the list, so
    // the count stays there.
    pParent->m_vecChildren.push_back(CXmlNode(pChild));
    // Kept in step with the child list: ParseText compares its size with 1 to tell a lone root
    // element from one with text or other items beside it.
    pParent->m_strOrder.push_back(char(XML_ITEM_ELEMENT));
    return pChild;
}
