// What the logged-in client benchmarks share: the big account (1000 friends in ten categories with
// faces, signatures and a third online), the check that its contacts page holds them all, and a login
// started as the login window starts one.
#pragma once

#include <string>

#include "ClientSession.h"
#include "main/BuddyPageWnd.h"
#include "main/MainWnd.h"

namespace benchsupport {

constexpr DWORD BIG_UIN = 30001;
constexpr size_t BIG_TEAMS = 10;
constexpr size_t BIG_FRIENDS = 1000;

// The big account and its friends 40000 on, as the service stand-in's fixture text.
inline std::string BigAccountFixture()
{
    std::string str = "user 30001\npassword p30001\nnick big\n";
    for (size_t t = 0; t < BIG_TEAMS; ++t)
        str += "category " + std::to_string(t) + " 分组" + std::to_string(t) + "\n";
    for (size_t i = 0; i < BIG_FRIENDS; ++i)
        str += "friend " + std::to_string(40000 + i) + " " + std::to_string(i % BIG_TEAMS) + "\n";
    for (size_t i = 0; i < BIG_FRIENDS; ++i) {
        std::string strUin = std::to_string(40000 + i);
        str += "user " + strUin + "\npassword p" + strUin + "\nnick 好友" + strUin + "\nface " +
               std::to_string(i % 100) + "\nsignature 签名 " + strUin + "\n" +
               (i % 3 ? "presence online\n" : "");
    }
    return str;
}

// Every category of the big account with every friend on the main window's contacts page.
inline bool BigContactsComplete(CMainWnd* pMain)
{
    CBuddyPageWnd* pPage = pMain != nullptr ? pMain->GetBuddyPage() : nullptr;
    if (pPage == nullptr || pPage->GetCategoryCount() != static_cast<int>(BIG_TEAMS))
        return false;
    int nTotal = 0;
    for (int k = 0; k < pPage->GetCategoryCount(); ++k)
        nTotal += pPage->GetCategoryList(k)->GetItemCount();
    return nTotal == static_cast<int>(BIG_FRIENDS);
}

// The fixtures' passwords are "p" and the number.
inline void StartLogin(CClientSession& session, DWORD nUin)
{
    std::string strPassword = "p" + std::to_string(nUin);
    session.SetAccount(nUin, strPassword.c_str());
    session.CreateProtocolContext();
    session.BuildServerList();
    session.StartConnectThread();
}

} // namespace benchsupport
