// The reader behind CXmlNode::ParseString and ParseFile: a tokenizer over wide text and a recursive
// element parser that keeps what it read when an end tag is missing.
#include <algorithm>
#include <string>
#include <vector>

#include "XmlNode.h"
#include "XmlNodeData.h"

namespace {

struct ClearMarker
{
    const char16_t* pszOpen;
    const char16_t* pszClose;
};

const ClearMarker kClearMarkers[] = {
    {u"<![CDATA[", u"]]>"}, {u"<!DOCTYPE", u">"},        {u"<PRE>", u"</PRE>"},
    {u"<Script>", u"</Script>"}, {u"<!--", u"-->"},
};

bool IsXmlSpace(char16_t ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r';
}

char16_t FoldCase(char16_t ch)
{
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
}

bool StartsWithNoCase(const std::u16string& strText, size_t nPos, const char16_t* pszPrefix)
{
    for (size_t i = 0; pszPrefix[i] != 0; ++i)
        if (nPos + i >= strText.size() || FoldCase(strText[nPos + i]) != FoldCase(pszPrefix[i]))
            return false;
    return true;
}

size_t FindNoCase(const std::u16string& strText, size_t nFrom, const char16_t* pszNeedle)
{
    for (size_t i = nFrom; i < strText.size(); ++i)
        if (StartsWithNoCase(strText, i, pszNeedle))
            return i;
    return std::u16string::npos;
}

bool NamesMatch(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

std::u16string Trim(const std::u16string& str)
{
    size_t nFirst = 0;
    size_t nLast = str.size();
    while (nFirst < nLast && IsXmlSpace(str[nFirst]))
        ++nFirst;
    while (nLast > nFirst && IsXmlSpace(str[nLast - 1]))
        --nLast;
    return str.substr(nFirst, nLast - nFirst);
}

int DigitValue(char16_t ch, bool bHex)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (bHex && FoldCase(ch) >= u'a' && FoldCase(ch) <= u'f')
        return FoldCase(ch) - u'a' + 10;
    return -1;
}

// Decodes one numeric reference "&#65;" / "&#x41;" starting at "&#"; false when it is malformed.
bool DecodeNumericEntity(const std::u16string& str, size_t* pnPos, char16_t* pch)
{
    size_t i = *pnPos + 2;
    bool bHex = i < str.size() && (str[i] == u'x' || str[i] == u'X');
    if (bHex)
        ++i;
    uint32_t nValue = 0;
    size_t nDigits = 0;
    for (; i < str.size() && str[i] != u';'; ++i, ++nDigits) {
        int nDigit = DigitValue(str[i], bHex);
        if (nDigit < 0)
            return false;
        nValue = ((nValue * (bHex ? 16 : 10)) + static_cast<uint32_t>(nDigit)) & 0xFFFFFu;
    }
    if (i >= str.size() || nDigits == 0)
        return false;
    *pch = static_cast<char16_t>(nValue & 0xFFFF);
    *pnPos = i + 1;
    return true;
}

// Decodes the five named entities and numeric references; *pnBad is the offset of a bad "&".
bool DecodeXmlEntities(const std::u16string& str, std::u16string* pstrOut, size_t* pnBad)
{
    static const struct
    {
        const char16_t* pszName;
        char16_t ch;
    } kNamed[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    pstrOut->clear();
    for (size_t i = 0; i < str.size();) {
        if (str[i] != u'&') {
            *pstrOut += str[i++];
            continue;
        }
        char16_t ch = 0;
        if (StartsWithNoCase(str, i, u"&#") && DecodeNumericEntity(str, &i, &ch)) {
            *pstrOut += ch;
            continue;
        }
        bool bFound = false;
        for (const auto& named : kNamed) {
            if (!StartsWithNoCase(str, i, named.pszName))
                continue;
            *pstrOut += named.ch;
            i += std::char_traits<char16_t>::length(named.pszName);
            bFound = true;
            break;
        }
        if (!bFound) {
            *pnBad = i;
            return false;
        }
    }
    return true;
}

} // namespace

class CXmlParser
{
public:
    explicit CXmlParser(const std::u16string& strText) : m_strText(strText) {}

    // Fills pTop with what the text holds; returns the error (0 when none).
    int Parse(XmlNodeData* pTop)
    {
        ParseContent(pTop, nullptr);
        return m_nError;
    }
    size_t ErrorPos() const { return m_nErrorPos; }

private:
    enum TokenKind
    {
        TOKEN_END,
        TOKEN_TAG_CLOSE,
        TOKEN_EMPTY_CLOSE,
        TOKEN_EQUALS,
        TOKEN_QUOTED,
        TOKEN_PLAIN,
        TOKEN_OTHER
    };
    struct Token
    {
        TokenKind kind = TOKEN_END;
        std::u16string strText;
        size_t nPos = 0;
    };
    enum Status
    {
        STATUS_OK,
        STATUS_CLOSED,
        STATUS_PASS_UP,
        STATUS_END_OF_TEXT,
        STATUS_ERROR
    };

    bool AtEnd() const { return m_nPos >= m_strText.size(); }

    // A fatal error replaces a recorded bad entity; otherwise the first error stands.
    Status Fail(int nError, size_t nPos)
    {
        if (m_nError == XMLNODE_ERROR_NONE || (m_nError == XMLNODE_ERROR_BAD_ENTITY && nError != XMLNODE_ERROR_BAD_ENTITY)) {
            m_nError = nError;
            m_nErrorPos = nPos;
        }
        return STATUS_ERROR;
    }

    void SkipSpace()
    {
        while (!AtEnd() && IsXmlSpace(m_strText[m_nPos]))
            ++m_nPos;
    }

    bool IsPlainStop(size_t i) const
    {
        char16_t ch = m_strText[i];
        if (IsXmlSpace(ch) || ch == u'<' || ch == u'>' || ch == u'=')
            return true;
        return ch == u'/' && i + 1 < m_strText.size() && m_strText[i + 1] == u'>';
    }

    std::u16string ReadPlain()
    {
        size_t nStart = m_nPos;
        while (!AtEnd() && !IsPlainStop(m_nPos))
            ++m_nPos;
        return m_strText.substr(nStart, m_nPos - nStart);
    }

    Token NextToken()
    {
        SkipSpace();
        Token token;
        token.nPos = m_nPos;
        if (AtEnd())
            return token;
        char16_t ch = m_strText[m_nPos];
        if (ch == u'>') {
            ++m_nPos;
            token.kind = TOKEN_TAG_CLOSE;
        } else if (ch == u'/' && m_nPos + 1 < m_strText.size() && m_strText[m_nPos + 1] == u'>') {
            m_nPos += 2;
            token.kind = TOKEN_EMPTY_CLOSE;
        } else if (ch == u'=') {
            ++m_nPos;
            token.kind = TOKEN_EQUALS;
        } else if (ch == u'<') {
            token.kind = TOKEN_OTHER;
        } else if (ch == u'"' || ch == u'\'') {
            ReadQuoted(&token);
        } else {
            token.kind = TOKEN_PLAIN;
            token.strText = ReadPlain();
        }
        return token;
    }

    // A quote without its partner before the next "<" is read as plain text up to that "<".
    void ReadQuoted(Token* pToken)
    {
        char16_t chQuote = m_strText[m_nPos];
        size_t nClose = m_strText.find(chQuote, m_nPos + 1);
        size_t nLess = m_strText.find(u'<', m_nPos + 1);
        if (nClose != std::u16string::npos && (nLess == std::u16string::npos || nClose < nLess)) {
            pToken->kind = TOKEN_QUOTED;
            pToken->strText = m_strText.substr(m_nPos + 1, nClose - m_nPos - 1);
            m_nPos = nClose + 1;
            return;
        }
        size_t nEnd = nLess == std::u16string::npos ? m_strText.size() : nLess;
        pToken->kind = TOKEN_PLAIN;
        pToken->strText = m_strText.substr(m_nPos, nEnd - m_nPos);
        m_nPos = nEnd;
    }

    // At "<": a clear section is taken whole, markers included. 0 none, 1 taken, -1 unclosed.
    int TakeClearSection(std::u16string* pstrClear)
    {
        for (const ClearMarker& marker : kClearMarkers) {
            if (!StartsWithNoCase(m_strText, m_nPos, marker.pszOpen))
                continue;
            size_t nOpenLength = std::char_traits<char16_t>::length(marker.pszOpen);
            const char16_t* pszClose = marker.pszClose;
            if (pszClose[0] == u'>' && pszClose[1] == 0) {
                size_t nGreater = m_strText.find(u'>', m_nPos + nOpenLength);
                size_t nLess = m_strText.find(u'<', m_nPos + nOpenLength);
                if (nLess != std::u16string::npos && (nGreater == std::u16string::npos || nLess < nGreater))
                    pszClose = u"]>";
            }
            size_t nClose = FindNoCase(m_strText, m_nPos + nOpenLength, pszClose);
            if (nClose == std::u16string::npos)
                return -1;
            size_t nEnd = nClose + std::char_traits<char16_t>::length(pszClose);
            *pstrClear = m_strText.substr(m_nPos, nEnd - m_nPos);
            m_nPos = nEnd;
            return 1;
        }
        return 0;
    }

    void AddText(XmlNodeData* pNode, size_t nStart, size_t nEnd)
    {
        std::u16string strRaw = m_strText.substr(nStart, nEnd - nStart);
        size_t nLead = 0;
        while (nLead < strRaw.size() && IsXmlSpace(strRaw[nLead]))
            ++nLead;
        std::u16string strTrimmed = Trim(strRaw);
        if (strTrimmed.empty())
            return;
        std::u16string strDecoded;
        size_t nBad = 0;
        if (!DecodeXmlEntities(strTrimmed, &strDecoded, &nBad)) {
            Fail(XMLNODE_ERROR_BAD_ENTITY, nStart + nLead + nBad);
            return;
        }
        pNode->m_vecTexts.push_back(strDecoded);
        pNode->m_vecOrder.push_back(XML_ITEM_TEXT);
    }

    static bool IsOpenAncestor(const XmlNodeData* pNode, const std::u16string& strName)
    {
        for (; pNode != nullptr; pNode = pNode->m_pParent)
            if (!pNode->m_strName.empty() && NamesMatch(pNode->m_strName, strName))
                return true;
        return false;
    }

    // Reads the content of pNode up to its end tag. A declaration's content runs on until an outer
    // end tag or the end of the text, without error.
    Status ParseContent(XmlNodeData* pNode, std::u16string* pstrPassUp)
    {
        for (;;) {
            size_t nTextStart = m_nPos;
            while (!AtEnd() && m_strText[m_nPos] != u'<')
                ++m_nPos;
            AddText(pNode, nTextStart, m_nPos);
            if (AtEnd())
                return STATUS_END_OF_TEXT;
            Status status = ParseMarkup(pNode, pstrPassUp);
            if (status != STATUS_OK)
                return status;
        }
    }

    Status ParseMarkup(XmlNodeData* pNode, std::u16string* pstrPassUp)
    {
        std::u16string strClear;
        int nClear = TakeClearSection(&strClear);
        if (nClear < 0)
            return Fail(XMLNODE_ERROR_UNCLOSED_CLEAR_SECTION, m_nPos);
        if (nClear > 0) {
            pNode->m_vecClears.push_back(strClear);
            pNode->m_vecOrder.push_back(XML_ITEM_CLEAR);
            return STATUS_OK;
        }
        if (StartsWithNoCase(m_strText, m_nPos, u"</"))
            return ParseEndTag(pNode, pstrPassUp);
        bool bDeclaration = StartsWithNoCase(m_strText, m_nPos, u"<?");
        m_nPos += bDeclaration ? 2 : 1;
        std::u16string strUp;
        Status status = ParseElement(pNode, bDeclaration, &strUp);
        if (status != STATUS_PASS_UP)
            return status;
        if (NamesMatch(pNode->m_strName, strUp))
            return STATUS_CLOSED;
        *pstrPassUp = strUp;
        return STATUS_PASS_UP;
    }

    Status ParseEndTag(XmlNodeData* pNode, std::u16string* pstrPassUp)
    {
        size_t nTagPos = m_nPos;
        m_nPos += 2;
        std::u16string strName = ReadPlain();
        if (strName.empty())
            return Fail(XMLNODE_ERROR_MISSING_END_TAG_NAME, nTagPos);
        Token close = NextToken();
        if (close.kind != TOKEN_TAG_CLOSE)
            return Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, close.nPos);
        if (!pNode->m_strName.empty() && NamesMatch(pNode->m_strName, strName))
            return STATUS_CLOSED;
        if (pNode->m_pParent == nullptr || !IsOpenAncestor(pNode->m_pParent, strName))
            return Fail(XMLNODE_ERROR_END_TAG_MISMATCH, nTagPos);
        *pstrPassUp = strName;
        return STATUS_PASS_UP;
    }

    // After "<" or "<?": name, attributes, then "/>" or ">" and the content.
    Status ParseElement(XmlNodeData* pParent, bool bDeclaration, std::u16string* pstrPassUp)
    {
        size_t nNamePos = m_nPos;
        std::u16string strName = ReadPlain();
        if (strName.empty())
            return Fail(XMLNODE_ERROR_MISSING_TAG_NAME, nNamePos);
        CXmlNode parent(pParent);
        CXmlNode child = parent.AddChild(strName.c_str(), bDeclaration);
        XmlNodeData* pChild = child.m_pData;
        for (;;) {
            Token token = NextToken();
            switch (token.kind) {
            case TOKEN_EMPTY_CLOSE:
                return STATUS_OK;
            case TOKEN_TAG_CLOSE:
                return ParseChildContent(pChild, bDeclaration, pstrPassUp);
            case TOKEN_PLAIN:
                if (!TakeAttribute(pChild, bDeclaration, token))
                    return STATUS_ERROR;
                break;
            case TOKEN_END:
                return Fail(XMLNODE_ERROR_MISSING_END_TAG, token.nPos);
            default:
                return Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, token.nPos);
            }
        }
    }

    Status ParseChildContent(XmlNodeData* pChild, bool bDeclaration, std::u16string* pstrPassUp)
    {
        Status status = ParseContent(pChild, pstrPassUp);
        if (status == STATUS_CLOSED)
            return STATUS_OK;
        if (status == STATUS_END_OF_TEXT && !bDeclaration)
            return Fail(XMLNODE_ERROR_MISSING_END_TAG, m_nPos);
        return status;
    }

    bool TakeAttribute(XmlNodeData* pNode, bool bDeclaration, const Token& nameToken)
    {
        std::u16string strName = nameToken.strText;
        if (bDeclaration && !strName.empty() && strName.back() == u'?')
            strName.pop_back();
        if (strName.empty())
            return true;
        std::u16string strValue;
        size_t nSaved = m_nPos;
        Token equals = NextToken();
        if (equals.kind == TOKEN_EQUALS) {
            Token value = NextToken();
            if (value.kind != TOKEN_QUOTED && value.kind != TOKEN_PLAIN) {
                Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, value.nPos);
                return false;
            }
            std::u16string strRaw = value.strText;
            if (bDeclaration && value.kind == TOKEN_PLAIN && !strRaw.empty() && strRaw.back() == u'?')
                strRaw.pop_back();
            size_t nBad = 0;
            if (!DecodeXmlEntities(strRaw, &strValue, &nBad))
                Fail(XMLNODE_ERROR_BAD_ENTITY, value.nPos + nBad);
        } else {
            m_nPos = nSaved;
        }
        pNode->m_vecAttributes.emplace_back(strName, strValue);
        pNode->m_vecOrder.push_back(XML_ITEM_ATTRIBUTE);
        return true;
    }

    const std::u16string& m_strText;
    size_t m_nPos = 0;
    int m_nError = XMLNODE_ERROR_NONE;
    size_t m_nErrorPos = 0;
};

namespace {

void SetPosition(const std::u16string& strText, size_t nPos, XmlParseResult* pResult)
{
    int nLine = 1;
    size_t nLineStart = 0;
    for (size_t i = 0; i < nPos && i < strText.size(); ++i) {
        if (strText[i] == u'\n') {
            ++nLine;
            nLineStart = i + 1;
        }
    }
    pResult->m_nLine = nLine;
    pResult->m_nColumn = static_cast<int>(nPos - nLineStart) + 1;
}

CXmlNode FindRoot(const CXmlNode& node, const WCHAR* pszName)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        CXmlNode child = node.GetChildAt(i);
        if (_wcsicmp(child.GetName(), pszName) == 0)
            return child;
        if (child.IsDeclaration()) {
            CXmlNode inner = FindRoot(child, pszName);
            if (!inner.IsEmpty())
                return inner;
        }
    }
    return CXmlNode();
}

bool IsUtf16Text(const BYTE* pBytes, size_t cbBytes)
{
    if (cbBytes < 2 || cbBytes % 2 != 0)
        return false;
    auto unitAt = [pBytes](size_t i) { return static_cast<uint16_t>(pBytes[2 * i] | pBytes[2 * i + 1] << 8); };
    if (unitAt(0) == 0xFEFF || unitAt(0) == 0xFFFE)
        return true;
    size_t nUnits = std::min<size_t>(cbBytes / 2, 256);
    size_t nSmall = 0;
    for (size_t i = 0; i < nUnits; ++i) {
        if (unitAt(i) == 0)
            return true;
        if (unitAt(i) < 256)
            ++nSmall;
    }
    return nSmall * 2 > nUnits;
}

// A byte-order mark says which way round the units are; without one they are little-endian.
std::u16string Utf16BytesToText(const BYTE* pBytes, size_t cbBytes)
{
    bool bBigEndian = pBytes[0] == 0xFE && pBytes[1] == 0xFF;
    size_t nFirst = (bBigEndian || (pBytes[0] == 0xFF && pBytes[1] == 0xFE)) ? 1 : 0;
    std::u16string strText;
    for (size_t i = nFirst; i < cbBytes / 2; ++i) {
        char16_t ch = bBigEndian ? static_cast<char16_t>(pBytes[2 * i] << 8 | pBytes[2 * i + 1])
                                 : static_cast<char16_t>(pBytes[2 * i] | pBytes[2 * i + 1] << 8);
        if (ch == 0)
            break;
        strText += ch;
    }
    return strText;
}

bool Utf8BytesToText(const BYTE* pBytes, size_t cbBytes, std::u16string* pstrText)
{
    size_t nFirst = (cbBytes >= 3 && pBytes[0] == 0xEF && pBytes[1] == 0xBB && pBytes[2] == 0xBF) ? 3 : 0;
    size_t nEnd = nFirst;
    while (nEnd < cbBytes && pBytes[nEnd] != 0)
        ++nEnd;
    pstrText->clear();
    if (nEnd == nFirst)
        return true;
    const char* pszStart = reinterpret_cast<const char*>(pBytes + nFirst);
    int cb = static_cast<int>(nEnd - nFirst);
    int cch = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszStart, cb, nullptr, 0);
    if (cch <= 0)
        return false;
    pstrText->resize(static_cast<size_t>(cch));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszStart, cb, pstrText->data(), cch) == cch;
}

bool ReadFileBytes(const WCHAR* pszPath, std::vector<BYTE>* pvecBytes)
{
    HANDLE hFile =
        CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbSize = GetFileSize(hFile, nullptr);
    bool bOk = cbSize != INVALID_FILE_SIZE;
    if (bOk) {
        pvecBytes->resize(cbSize);
        DWORD cbRead = 0;
        bOk = cbSize == 0 || ReadFile(hFile, pvecBytes->data(), cbSize, &cbRead, nullptr);
        pvecBytes->resize(bOk ? cbRead : 0);
    }
    CloseHandle(hFile);
    return bOk;
}

} // namespace

CXmlNode CXmlNode::ParseString(const WCHAR* pszText, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    XmlParseResult result;
    CXmlNode root;
    if (pszText == nullptr) {
        result.m_nError = XMLNODE_ERROR_NO_TEXT;
    } else {
        std::u16string strText(pszText);
        CXmlNode top(new XmlNodeData);
        CXmlParser parser(strText);
        result.m_nError = parser.Parse(top.m_pData);
        if (top.GetChildCount() == 0 && result.m_nError == XMLNODE_ERROR_NONE) {
            result.m_nError = XMLNODE_ERROR_NO_ELEMENT;
        }
        root = top;
        if (top.GetChildCount() == 1 && top.m_pData->m_vecOrder.size() == 1)
            root = top.GetChildAt(0);
        top.Release();
        if (pszRootName != nullptr && !root.IsEmpty() && _wcsicmp(root.GetName(), pszRootName) != 0) {
            root = FindRoot(root, pszRootName);
            if (root.IsEmpty() && result.m_nError < XMLNODE_ERROR_EMPTY_FILE)
                result.m_nError = XMLNODE_ERROR_NO_ROOT;
        }
        bool bKeepTree = result.m_nError < XMLNODE_ERROR_EMPTY_FILE || result.m_nError == XMLNODE_ERROR_BAD_ENTITY;
        if (!bKeepTree)
            root.Release();
        if (result.m_nError != XMLNODE_ERROR_NONE && result.m_nError != XMLNODE_ERROR_NO_ROOT)
            SetPosition(strText, parser.ErrorPos(), &result);
        if (result.m_nError == XMLNODE_ERROR_NO_ELEMENT)
            SetPosition(strText, strText.size(), &result);
    }
    if (pResult != nullptr)
        *pResult = result;
    return root;
}

CXmlNode CXmlNode::ParseFile(const WCHAR* pszPath, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    XmlParseResult result;
    std::vector<BYTE> vecBytes;
    std::u16string strText;
    if (pszPath == nullptr || !ReadFileBytes(pszPath, &vecBytes)) {
        result.m_nError = XMLNODE_ERROR_CANNOT_OPEN;
    } else if (vecBytes.empty()) {
        result.m_nError = XMLNODE_ERROR_EMPTY_FILE;
    } else if (IsUtf16Text(vecBytes.data(), vecBytes.size())) {
        strText = Utf16BytesToText(vecBytes.data(), vecBytes.size());
    } else if (!Utf8BytesToText(vecBytes.data(), vecBytes.size(), &strText)) {
        result.m_nError = XMLNODE_ERROR_CANNOT_CONVERT;
    }
    if (result.m_nError != XMLNODE_ERROR_NONE) {
        if (pResult != nullptr)
            *pResult = result;
        return CXmlNode();
    }
    return ParseString(strText.c_str(), pszRootName, pResult);
}

CXmlNode CXmlNode::OpenFile(const WCHAR* pszPath, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    return ParseFile(pszPath, pszRootName, pResult);
}
