// The shared data behind CXmlNode handles (internal to the XML reader).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "XmlNode.h"

enum XmlItemKind : char
{
    XML_ITEM_ELEMENT,
    XML_ITEM_TEXT,
    XML_ITEM_CLEAR,
    XML_ITEM_ATTRIBUTE
};

struct XmlNodeData
{
    std::u16string m_strName;
    bool m_bDeclaration = false;
    XmlNodeData* m_pParent = nullptr; // not a counted reference
    std::vector<CXmlNode> m_vecChildren;
    std::vector<std::u16string> m_vecTexts;
    std::vector<std::u16string> m_vecClears;
    std::vector<std::pair<std::u16string, std::u16string>> m_vecAttributes;
    // How the four kinds interleave, one XmlItemKind a character: the few items of most nodes are
    // kept inside the string, with no allocation of their own.
    std::string m_strOrder;
    int m_nRefs = 0;
};
