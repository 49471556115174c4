/*
 * Runs the client on a thread of the test process against a local service, and lets tests prepare
 * its files, drive its screen and watch what follows. SetUp empties the data folder, starts the
 * service and writes its ports to the registry; a test then saves any accounts it needs and calls
 * StartClient, in that order, because the client reads both. Input goes through the harness, while
 * the waiting helpers look at the drawn text, the windows and the service's request log. TearDown
 * closes open boxes and ends the client before the service stops.
 */
#include "LoginTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ListFiles.h"
#include "ServerSettings.h"
#include "app/ClientApp.h"
#include "login/LoginWnd.h"
#include "jxplat/input.h"
#include "jxplat/tarnwell.h"
#include "jxplat/usbfn.h"
#include "window/JxApp.h"
#include "window/JxWnd.h"

namespace lgtest {

// Lines below a user line belong to that user, and a friend line ends with one of that user's
// category numbers: 10001 keeps 10003 in category 1. Tests repeat these passwords and the
// verification text, so a change here must be made there too.
const char kFixture[] = R"(user 10001
password kivo10001
nick 小明
category 0 好友
category 1 同学
friend 10002 0
friend 10003 1
user 10002
password kivo10002
nick 小红
presence online
category 0 好友
friend 10001 0
user 10003
password kivo10003
nick 小刚
category 0 好友
friend 10001 0
user 10006
password kivo10006
nick 小查
verify 3719
group 3001 900001 同学群
member 10001 10002 10003
)";

// Gives the centre of button i, counted from 0 at the left, among nButtons of equal width;
// nButtons must not be 0. With two buttons each is 210 wide, so the centre of button 1 lies 8 +
// 210 + 105 = 323 right of the panel's left edge.
POINT BoxButton(int nButtons, int i)
{
    // A 420-wide body in a panel centred above the bottom band of 70.
    const int nContentWidth = 420;
    int nPanelLeft = (SCREEN_WIDTH - (nContentWidth + 16)) / 2;
    int nPanelTop = (SCREEN_HEIGHT - 70 - (144 + 93)) / 2;
    int nWidth = nContentWidth / nButtons;
    return POINT{nPanelLeft + 8 + i * nWidth + nWidth / 2, nPanelTop + 3 + 144 + 36};
}

// The relative path has no leading slash. Without JXKIVO_DEVICE the current directory is the root.
std::string DevicePath(const std::string& strRelative)
{
    const char* pszRoot = std::getenv("JXKIVO_DEVICE");
    return std::string(pszRoot ? pszRoot : ".") + "/" + strRelative;
}

bool DeviceFileExists(const std::string& strRelative)
{
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link still counts as existing.
    // An error gives false instead of an exception.
    return std::filesystem::exists(std::filesystem::symlink_status(DevicePath(strRelative), ec));
}

void ClearDataFolder()
{
    std::error_code ec;
    // A link inside the folder is removed without following it, and a folder that is not there is
    // no error.
    std::filesystem::remove_all(DevicePath("Disk/JxKivo"), ec);
}

// The list starts empty and is not loaded first, so the accounts given replace those of an earlier
// call. Their order matters: the first one fills the form at start.
void WriteAccountFile(const std::vector<std::pair<DWORD, std::u16string>>& vecAccounts)
{
    CreateDirectoryW(u"\\Disk", nullptr);
    CreateDirectoryW(u"\\Disk\\JxKivo", nullptr);
    CKeyTextListFile file;
    for (const auto& account : vecAccounts) {
        KeyTextEntry entry;
        entry.m_nId = account.first;
        entry.m_strText = account.second.c_str();
        file.AddUniqueById(entry);
    }
    ASSERT_EQ(file.Save(u"\\Disk\\JxKivo\\Account"), 1);
}

// Reads the file afresh at each call, so a test can poll it until the client has saved. The file's
// order is kept.
std::vector<DWORD> ReadAccountNumbers()
{
    CKeyTextListFile file;
    file.Load(u"\\Disk\\JxKivo\\Account");
    std::vector<DWORD> vec;
    for (int i = 0; i < file.GetCount(); ++i)
        vec.push_back(file.GetEntry(i)->m_nId);
    return vec;
}

std::u16string ReadAccountText(DWORD nUin)
{
    CKeyTextListFile file;
    file.Load(u"\\Disk\\JxKivo\\Account");
    // An empty result means either that the account is not in the file or that it is saved without
    // a password.
    KeyTextEntry* pEntry = file.GetEntry(file.FindById(nUin));
    return pEntry ? std::u16string(pEntry->m_strText.GetBuffer()) : std::u16string();
}

namespace {

// All six server names get the same port, so whichever one the client picks leads to the local
// service. A gateway port of 0 means there is no gateway, and the service's own port is written
// instead.
void PointServersAt(uint16_t nPort, uint16_t nGatewayPort)
{
    HKEY hKey = nullptr;
    DWORD nDisposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, SERVER_SETTINGS_KEY, 0, nullptr, 0, 0, nullptr, &hKey, &nDisposition);
    auto set = [hKey](const WCHAR* pszName, uint16_t nValuePort) {
        std::string strValue = "127.0.0.1:" + std::to_string(nValuePort);
        std::u16string strWide(strValue.begin(), strValue.end());
        RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strWide.c_str()),
                       DWORD((strWide.size() + 1) * sizeof(WCHAR)));
    };
    for (const WCHAR* pszName : {u"Server1", u"Server2", u"Server3", u"Server4", u"Server5", u"Server6"})
        set(pszName, nPort);
    set(u"Gateway", nGatewayPort != 0 ? nGatewayPort : nPort);
    RegCloseKey(hKey);
}

} // namespace

// The program handed to the harness. The application object is made anew for each run and outlives
// WinMain, so one test can start the client twice.
int RunClient()
{
    CClientApp app;
    return WinMain(GetModuleHandleW(nullptr), nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
}

void LoginTest::SetUp()
{
    ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate());
    ClearDataFolder();
    jxplat::ClearTarnwellScript();
    jxplat::SetUsbFunctionState(1);
    ASSERT_TRUE(service.LoadFixtureText(kFixture));
    ASSERT_TRUE(service.AddEndpoint());
    // A derived fixture adds its gateway here, before the service starts and before its port is
    // written to the registry.
    ConfigureService();
    ASSERT_TRUE(service.Start());
    PointServersAt(service.Port(), service.GatewayPort());
    harness.UseManualClock();
    // The service counts towards idleness too, so WaitIdle does not look at the client's thread
    // alone.
    harness.AddQuietPeer({[this] { return service.IsQuiet(); }, [this] { return service.Activity(); }});
    // Quiet: a message box shown with its thread idle, or else the client's thread idle.
    harness.SetQuietCheck([this] {
        HWND hBox = FindWindowW(u"CJxPopupDialog", nullptr);
        if (hBox == nullptr)
            return jxplat::IsThreadIdle(harness.ProgramThreadId());
        // The box's thread is taken from its window, as it need not be the program's. A box not
        // yet visible counts as busy.
        return IsWindowVisible(hBox) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hBox, nullptr));
    });
    log = std::make_unique<jxtest::CTextLog>();
}

void LoginTest::TearDown()
{
    // Boxes still open are answered, so that the program's thread can end.
    for (int i = 0; i < 3 && BoxShown(); ++i)
        TapBoxButton(1, 0);
    // A test may already have seen the client exit, and then there is nothing to stop. The service
    // is still up while the client shuts down.
    if (harness.IsRunning())
        EXPECT_TRUE(harness.Stop());
    service.Stop();
    jxplat::ClearTarnwellScript();
}

void LoginTest::StartClient()
{
    ASSERT_TRUE(harness.Start(RunClient));
    // The window must exist before idleness means anything; after both waits the form can take
    // taps. A failed assertion only leaves this function, not the calling test.
    ASSERT_TRUE(
        jxtest::CHarness::WaitUntil([] { return FindWindowW(u"JxKivoLoginWindow", nullptr) != nullptr; }));
    ASSERT_TRUE(harness.WaitIdle());
}

::testing::AssertionResult LoginTest::WaitForTextPart(std::u16string_view part, DWORD dwMs)
{
    if (jxtest::CHarness::WaitUntil([&] { return log->DrewContaining(part); }, dwMs)) {
        harness.WaitIdle();
        return ::testing::AssertionSuccess();
    }
    // With no time left this mainly builds the failure message that lists the drawn texts.
    return WaitForText(part, 0);
}

::testing::AssertionResult LoginTest::WaitForText(std::u16string_view text, DWORD dwMs)
{
    bool bDrawn = jxtest::CHarness::WaitUntil([&] { return log->Drew(text); }, dwMs);
    // Waits after a miss as well, so the list below includes what was drawn last.
    harness.WaitIdle();
    if (bDrawn)
        return ::testing::AssertionSuccess();
    std::string strDrawn;
    for (const std::u16string& strText : log->Texts()) {
        std::string strUtf8;
        for (char16_t ch : strText)
            strUtf8 += ch < 0x80 ? static_cast<char>(ch) : '?';
        strDrawn += "[" + strUtf8 + "] ";
    }
    return ::testing::AssertionFailure() << "not drawn; drawn: " << strDrawn.substr(0, 600);
}

// Returns right after the tap on login, because callers expect different outcomes: the main
// window, the progress screen, the verification picture or a refusal.
void LoginTest::TypeAndLogin(std::u16string_view account, std::u16string_view password)
{
    // The account box has the focus at start, with the form scrolled up.
    harness.Text(account);
    harness.Tap(200, PASSWORD_Y - FOCUSED_SHIFT);
    harness.Text(password);
    harness.Tap(TOOLBAR_RIGHT_X, TOOLBAR_Y);
}

::testing::AssertionResult LoginTest::WaitForMainWindow(DWORD nUin)
{
    // Checked apart from the window, so a failure tells whether the login never reached the
    // service or the client stopped after it.
    if (!service.WaitForLogin(nUin))
        return ::testing::AssertionFailure() << "the stand-in had no login of " << nUin;
    if (!jxtest::CHarness::WaitUntil([this] { return WindowShown(u"JxKivoMainWindow"); }))
        return ::testing::AssertionFailure() << "no main window";
    harness.WaitIdle();
    return ::testing::AssertionSuccess();
}

bool LoginTest::BoxShown()
{
    HWND hBox = FindWindowW(u"CJxPopupDialog", nullptr);
    return hBox != nullptr && IsWindowVisible(hBox);
}

namespace {

std::vector<HWND> WindowsOfClass(const WCHAR* pszClass)
{
    HWND ahWnd[64];
    UINT nCount = 64;
    // nCount goes in as the room in the array and comes back as the number of handles to look at.
    WindowMap::Instance().GetHandles(ahWnd, &nCount);
    std::vector<HWND> vec;
    for (UINT i = 0; i < nCount; ++i) {
        WCHAR szClass[64] = {};
        if (GetClassNameW(ahWnd[i], szClass, 64) > 0 && std::u16string(szClass) == pszClass)
            vec.push_back(ahWnd[i]);
    }
    return vec;
}

} // namespace

bool LoginTest::WindowShown(const WCHAR* pszClass)
{
    for (HWND hWnd : WindowsOfClass(pszClass))
        if (IsWindowVisible(hWnd))
            return true;
    return false;
}

// Hidden windows count here, unlike in WindowShown.
int LoginTest::WindowCount(const WCHAR* pszClass)
{
    return static_cast<int>(WindowsOfClass(pszClass).size());
}

CClientSession* LoginTest::Session()
{
    // The cast is unchecked and relies on this window class belonging to CLoginWnd. The session is
    // in use by the client's threads, so tests read its atomic fields with load().
    auto* pLogin =
        static_cast<CLoginWnd*>(WindowMap::Instance().Lookup(FindWindowW(u"JxKivoLoginWindow", nullptr)));
    return pLogin != nullptr ? pLogin->GetSession() : nullptr;
}

// In the order of the request log, with repeated commands kept.
std::vector<uint16_t> LoginTest::Commands()
{
    std::vector<uint16_t> vec;
    for (const kivo::KivoLogEntry& entry : service.RequestLog())
        vec.push_back(entry.m_nCommand);
    return vec;
}

} // namespace lgtest
