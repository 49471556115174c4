// The reader behind CXmlNode::ParseString and ParseFile: a tokenizer over wide text and an element
// parser that keeps the open elements on a stack of its own, so that no input, however deeply nested,
// can exhaust the thread's stack. It keeps what it read when an end tag is missing.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "XmlNode.h"
#include "XmlNodeData.h"

namespace {

using TextView = std::u16string_view;

struct ClearMarker
{
    TextView strOpen;
    TextView strClose;
};

const ClearMarker kClearMarkers[] = {
    {u"<![CDATA[", u"]]>"},      {u"<!DOCTYPE", u">"}, {u"<PRE>", u"</PRE>"},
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

bool StartsWithNoCase(TextView strText, size_t nPos, TextView strPrefix)
{
    if (nPos > strText.size() || strText.size() - nPos < strPrefix.size())
        return false;
    for (size_t i = 0; i < strPrefix.size(); ++i)
        if (FoldCase(strText[nPos + i]) != FoldCase(strPrefix[i]))
            return false;
    return true;
}

size_t FindNoCase(TextView strText, size_t nFrom, TextView strNeedle)
{
    for (size_t i = nFrom; i < strText.size(); ++i)
        if (FoldCase(strText[i]) == FoldCase(strNeedle[0]) && StartsWithNoCase(strText, i, strNeedle))
            return i;
    return TextView::npos;
}

bool NamesMatch(TextView a, TextView b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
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
bool DecodeNumericEntity(TextView str, size_t* pnPos, char16_t* pch)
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
bool DecodeXmlEntities(TextView str, std::u16string* pstrOut, size_t* pnBad)
{
    static const struct
    {
        TextView strName;
        char16_t ch;
    } kNamed[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    pstrOut->clear();
    pstrOut->reserve(str.size());
    for (size_t i = 0; i < str.size();) {
        size_t nAmp = str.find(u'&', i);
        if (nAmp == TextView::npos)
            nAmp = str.size();
        pstrOut->append(str.substr(i, nAmp - i));
        i = nAmp;
        if (i == str.size())
            break;
        char16_t ch = 0;
        if (StartsWithNoCase(str, i, u"&#") && DecodeNumericEntity(str, &i, &ch)) {
            *pstrOut += ch;
            continue;
        }
        bool bFound = false;
        for (const auto& named : kNamed) {
            if (!StartsWithNoCase(str, i, named.strName))
                continue;
            *pstrOut += named.ch;
            i += named.strName.size();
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
    // ParseString's steps on a text that need not end in a zero.
    static CXmlNode ParseText(TextView strText, const WCHAR* pszRootName, XmlParseResult* pResult);

private:
    explicit CXmlParser(TextView strText) : m_strText(strText) {}

    // Fills pTop with what the text holds; returns the error (0 when none).
    int Parse(XmlNodeData* pTop)
    {
        m_vecOpen.assign(1, pTop);
        for (;;) {
            size_t nTextStart = m_nPos;
            size_t nLess = m_strText.find(u'<', m_nPos);
            m_nPos = nLess == TextView::npos ? m_strText.size() : nLess;
            AddText(m_vecOpen.back(), nTextStart, m_nPos);
            if (AtEnd()) {
                FailOnOpenElement();
                return m_nError;
            }
            if (!ParseMarkup())
                return m_nError;
        }
    }
    size_t ErrorPos() const { return m_nErrorPos; }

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
        size_t nPos = 0;  // where the token starts
        TextView strText; // a quoted text without its quotes, or a plain text
    };

    bool AtEnd() const { return m_nPos >= m_strText.size(); }

    // A fatal error replaces a recorded bad entity; otherwise the first error stands. Returns false,
    // so that a caller can stop with it.
    bool Fail(int nError, size_t nPos)
    {
        if (m_nError == XMLNODE_ERROR_NONE ||
            (m_nError == XMLNODE_ERROR_BAD_ENTITY && nError != XMLNODE_ERROR_BAD_ENTITY)) {
            m_nError = nError;
            m_nErrorPos = nPos;
        }
        return false;
    }

    // The end of the text inside an element is an error, inside a declaration it is not: a
    // declaration's content runs on until an outer end tag or the end of the text.
    void FailOnOpenElement()
    {
        for (size_t i = 1; i < m_vecOpen.size(); ++i)
            if (!m_vecOpen[i]->m_bDeclaration) {
                Fail(XMLNODE_ERROR_MISSING_END_TAG, m_nPos);
                return;
            }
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

    TextView ReadPlain()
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

    // A quote without its partner before the next "<" is read as plain text up to that "<". One scan
    // finds whichever comes first, so that a run of unpaired quotes stays linear.
    void ReadQuoted(Token* pToken)
    {
        char16_t chQuote = m_strText[m_nPos];
        size_t nEnd = m_nPos + 1;
        while (nEnd < m_strText.size() && m_strText[nEnd] != chQuote && m_strText[nEnd] != u'<')
            ++nEnd;
        if (nEnd < m_strText.size() && m_strText[nEnd] == chQuote) {
            pToken->kind = TOKEN_QUOTED;
            pToken->strText = m_strText.substr(m_nPos + 1, nEnd - m_nPos - 1);
            m_nPos = nEnd + 1;
            return;
        }
        pToken->kind = TOKEN_PLAIN;
        pToken->strText = m_strText.substr(m_nPos, nEnd - m_nPos);
        m_nPos = nEnd;
    }

    // "<!DOCTYPE" ends at its first ">", or at "]>" when a "<" comes before that ">".
    TextView DoctypeClose(size_t nFrom) const
    {
        for (size_t i = nFrom; i < m_strText.size(); ++i) {
            if (m_strText[i] == u'>')
                return u">";
            if (m_strText[i] == u'<')
                return u"]>";
        }
        return u">";
    }

    // At "<": a clear section is taken whole, markers included. 0 none, 1 taken, -1 unclosed.
    int TakeClearSection(TextView* pstrClear)
    {
        // Every marker opens with "<!", "<P" or "<S": most tags are told apart by that one character.
        char16_t chSecond = m_nPos + 1 < m_strText.size() ? FoldCase(m_strText[m_nPos + 1]) : u'\0';
        if (chSecond != u'!' && chSecond != u'p' && chSecond != u's')
            return 0;
        for (const ClearMarker& marker : kClearMarkers) {
            if (!StartsWithNoCase(m_strText, m_nPos, marker.strOpen))
                continue;
            size_t nBody = m_nPos + marker.strOpen.size();
            TextView strClose = marker.strClose == u">" ? DoctypeClose(nBody) : marker.strClose;
            size_t nClose = FindNoCase(m_strText, nBody, strClose);
            if (nClose == TextView::npos)
                return -1;
            size_t nEnd = nClose + strClose.size();
            *pstrClear = m_strText.substr(m_nPos, nEnd - m_nPos);
            m_nPos = nEnd;
            return 1;
        }
        return 0;
    }

    // Texts lose the white space at both ends; one that is only white space is dropped.
    void AddText(XmlNodeData* pNode, size_t nStart, size_t nEnd)
    {
        while (nStart < nEnd && IsXmlSpace(m_strText[nStart]))
            ++nStart;
        while (nEnd > nStart && IsXmlSpace(m_strText[nEnd - 1]))
            --nEnd;
        if (nStart == nEnd)
            return;
        std::u16string strDecoded;
        size_t nBad = 0;
        if (!DecodeXmlEntities(m_strText.substr(nStart, nEnd - nStart), &strDecoded, &nBad)) {
            Fail(XMLNODE_ERROR_BAD_ENTITY, nStart + nBad);
            return;
        }
        pNode->m_vecTexts.push_back(std::move(strDecoded));
        pNode->m_strOrder.push_back(char(XML_ITEM_TEXT));
    }

    // At "<": a clear section, an end tag or an element. False when the parse must stop.
    bool ParseMarkup()
    {
        XmlNodeData* pNode = m_vecOpen.back();
        TextView strClear;
        int nClear = TakeClearSection(&strClear);
        if (nClear < 0)
            return Fail(XMLNODE_ERROR_UNCLOSED_CLEAR_SECTION, m_nPos);
        if (nClear > 0) {
            pNode->m_vecClears.emplace_back(strClear);
            pNode->m_strOrder.push_back(char(XML_ITEM_CLEAR));
            return true;
        }
        if (StartsWithNoCase(m_strText, m_nPos, u"</"))
            return ParseEndTag();
        bool bDeclaration = StartsWithNoCase(m_strText, m_nPos, u"<?");
        m_nPos += bDeclaration ? 2 : 1;
        return ParseElement(pNode, bDeclaration);
    }

    // An end tag closes the innermost open element of its name and every element inside it.
    bool ParseEndTag()
    {
        size_t nTagPos = m_nPos;
        m_nPos += 2;
        TextView strName = ReadPlain();
        if (strName.empty())
            return Fail(XMLNODE_ERROR_MISSING_END_TAG_NAME, nTagPos);
        Token close = NextToken();
        if (close.kind != TOKEN_TAG_CLOSE)
            return Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, close.nPos);
        // The top node (index 0) has no name and is never closed.
        for (size_t i = m_vecOpen.size() - 1; i > 0; --i) {
            if (!NamesMatch(m_vecOpen[i]->m_strName, strName))
                continue;
            m_vecOpen.resize(i);
            return true;
        }
        return Fail(XMLNODE_ERROR_END_TAG_MISMATCH, nTagPos);
    }

    // After "<" or "<?": name, attributes, then "/>" or ">", which opens the element's content.
    bool ParseElement(XmlNodeData* pParent, bool bDeclaration)
    {
        size_t nNamePos = m_nPos;
        TextView strName = ReadPlain();
        if (strName.empty())
            return Fail(XMLNODE_ERROR_MISSING_TAG_NAME, nNamePos);
        XmlNodeData* pChild = CXmlNode::AppendChildData(pParent, strName, bDeclaration);
        for (;;) {
            Token token = NextToken();
            switch (token.kind) {
            case TOKEN_EMPTY_CLOSE:
                return true;
            case TOKEN_TAG_CLOSE:
                m_vecOpen.push_back(pChild);
                return true;
            case TOKEN_PLAIN:
                if (!TakeAttribute(pChild, bDeclaration, token))
                    return false;
                break;
            case TOKEN_END:
                return Fail(XMLNODE_ERROR_MISSING_END_TAG, token.nPos);
            default:
                return Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, token.nPos);
            }
        }
    }

    bool TakeAttribute(XmlNodeData* pNode, bool bDeclaration, const Token& nameToken)
    {
        TextView strName = nameToken.strText;
        if (bDeclaration && !strName.empty() && strName.back() == u'?')
            strName.remove_suffix(1);
        if (strName.empty())
            return true;
        std::u16string strValue;
        size_t nSaved = m_nPos;
        Token equals = NextToken();
        if (equals.kind == TOKEN_EQUALS) {
            Token value = NextToken();
            if (value.kind != TOKEN_QUOTED && value.kind != TOKEN_PLAIN)
                return Fail(XMLNODE_ERROR_UNEXPECTED_TOKEN, value.nPos);
            TextView strRaw = value.strText;
            if (bDeclaration && value.kind == TOKEN_PLAIN && !strRaw.empty() && strRaw.back() == u'?')
                strRaw.remove_suffix(1);
            size_t nBad = 0;
            if (!DecodeXmlEntities(strRaw, &strValue, &nBad))
                Fail(XMLNODE_ERROR_BAD_ENTITY, value.nPos + nBad);
        } else {
            m_nPos = nSaved;
        }
        pNode->m_vecAttributes.emplace_back(std::u16string(strName), std::move(strValue));
        pNode->m_strOrder.push_back(char(XML_ITEM_ATTRIBUTE));
        return true;
    }

    TextView m_strText;
    size_t m_nPos = 0;
    int m_nError = XMLNODE_ERROR_NONE;
    size_t m_nErrorPos = 0;
    std::vector<XmlNodeData*> m_vecOpen; // the top node, then every open element, innermost last
};

namespace {

void SetPosition(TextView strText, size_t nPos, XmlParseResult* pResult)
{
    nPos = std::min(nPos, strText.size());
    size_t nLineStart = 0;
    int nLine = 1;
    for (size_t i = 0; i < nPos; ++i) {
        if (strText[i] == u'\n') {
            ++nLine;
            nLineStart = i + 1;
        }
    }
    pResult->m_nLine = nLine;
    pResult->m_nColumn = static_cast<int>(nPos - nLineStart) + 1;
}

// The first element of the name among the children, stepping into declarations depth first, in the
// order of the text; a stack of positions instead of recursion, since declarations may nest deeply.
CXmlNode FindRoot(const CXmlNode& node, const WCHAR* pszName)
{
    std::vector<std::pair<CXmlNode, int>> vecStack{{node, 0}};
    while (!vecStack.empty()) {
        auto& [parent, nNext] = vecStack.back();
        if (nNext >= parent.GetChildCount()) {
            vecStack.pop_back();
            continue;
        }
        CXmlNode child = parent.GetChildAt(nNext++);
        if (_wcsicmp(child.GetName(), pszName) == 0)
            return child;
        if (child.IsDeclaration())
            vecStack.emplace_back(child, 0);
    }
    return CXmlNode();
}

bool IsUtf16Text(const BYTE* pBytes, size_t cbBytes)
{
    if (cbBytes < 2 || cbBytes % 2 != 0)
        return false;
    auto unitAt = [pBytes](size_t i) {
        return static_cast<uint16_t>(pBytes[2 * i] | pBytes[2 * i + 1] << 8);
    };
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
    strText.reserve(cbBytes / 2);
    for (size_t i = nFirst; i < cbBytes / 2; ++i) {
        char16_t ch = bBigEndian ? static_cast<char16_t>(pBytes[2 * i] << 8 | pBytes[2 * i + 1])
                                 : static_cast<char16_t>(pBytes[2 * i] | pBytes[2 * i + 1] << 8);
        if (ch == 0)
            break;
        strText += ch;
    }
    return strText;
}

// One conversion into a buffer of the byte count, which no UTF-8 text exceeds in UTF-16 units.
bool Utf8BytesToText(const BYTE* pBytes, size_t cbBytes, std::u16string* pstrText)
{
    size_t nFirst = (cbBytes >= 3 && pBytes[0] == 0xEF && pBytes[1] == 0xBB && pBytes[2] == 0xBF) ? 3 : 0;
    const BYTE* pZero = std::find(pBytes + nFirst, pBytes + cbBytes, BYTE(0));
    size_t cb = static_cast<size_t>(pZero - (pBytes + nFirst));
    pstrText->clear();
    if (cb == 0)
        return true;
    if (cb > 0x7FFFFFFF)
        return false;
    pstrText->resize(cb);
    int cch =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(pBytes + nFirst),
                            static_cast<int>(cb), pstrText->data(), static_cast<int>(cb));
    if (cch <= 0)
        return false;
    pstrText->resize(static_cast<size_t>(cch));
    return true;
}

bool ReadFileBytes(const WCHAR* pszPath, std::vector<BYTE>* pvecBytes)
{
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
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

CXmlNode CXmlParser::ParseText(TextView strText, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    XmlParseResult result;
    CXmlNode top(new XmlNodeData);
    CXmlParser parser(strText);
    result.m_nError = parser.Parse(top.m_pData);
    if (top.GetChildCount() == 0 && result.m_nError == XMLNODE_ERROR_NONE)
        result.m_nError = XMLNODE_ERROR_NO_ELEMENT;
    CXmlNode root = top;
    if (top.GetChildCount() == 1 && top.m_pData->m_strOrder.size() == 1)
        root = top.GetChildAt(0);
    top.Release();
    if (pszRootName != nullptr && !root.IsEmpty() && _wcsicmp(root.GetName(), pszRootName) != 0) {
        root = FindRoot(root, pszRootName);
        if (root.IsEmpty() && result.m_nError < XMLNODE_ERROR_EMPTY_FILE)
            result.m_nError = XMLNODE_ERROR_NO_ROOT;
    }
    bool bKeepTree =
        result.m_nError < XMLNODE_ERROR_EMPTY_FILE || result.m_nError == XMLNODE_ERROR_BAD_ENTITY;
    if (!bKeepTree)
        root.Release();
    if (result.m_nError != XMLNODE_ERROR_NONE && result.m_nError != XMLNODE_ERROR_NO_ROOT)
        SetPosition(strText, parser.ErrorPos(), &result);
    if (result.m_nError == XMLNODE_ERROR_NO_ELEMENT)
        SetPosition(strText, strText.size(), &result);
    if (pResult != nullptr)
        *pResult = result;
    return root;
}

CXmlNode CXmlNode::ParseString(const WCHAR* pszText, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    if (pszText == nullptr) {
        if (pResult != nullptr)
            *pResult = XmlParseResult{XMLNODE_ERROR_NO_TEXT, 0, 0};
        return CXmlNode();
    }
    return CXmlParser::ParseText(TextView(pszText), pszRootName, pResult);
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
    return CXmlParser::ParseText(strText, pszRootName, pResult);
}

CXmlNode CXmlNode::OpenFile(const WCHAR* pszPath, const WCHAR* pszRootName, XmlParseResult* pResult)
{
    return ParseFile(pszPath, pszRootName, pResult);
}
