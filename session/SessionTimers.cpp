// What each request timer does when it expires. The timers run on the screens' windows; their timer
// routines kill the timer and call OnRequestTimer, so every window and test shares one behaviour.
#include "ClientSession.h"

#include "SessionMessages.h"

namespace {

const WCHAR kLoginTimedOut[] = u"登录超时";
// The reason under which the login window shows the text that comes with the message.
constexpr WPARAM LOGIN_FAILED_WITH_TEXT = 3;

} // namespace

void CClientSession::OnRequestTimer(UINT_PTR nTimerId)
{
    switch (nTimerId) {
    case TIMER_LOGIN:
        if (m_bLoggedIn) {
            m_bReconnecting = 1;
            m_bOnline = 0;
            PostTo(m_hLoginWnd, WM_SESSION_RECONNECT);
            break;
        }
        SendTo(m_hLoginWnd, WM_SESSION_LOGIN_FAILED, LOGIN_FAILED_WITH_TEXT, reinterpret_cast<LPARAM>(kLoginTimedOut));
        Reset(); // ends the worker and the receive loop before it frees their state
        break;
    case TIMER_PRELOGIN:
        if (m_bLoggedIn || m_bReconnecting) {
            m_bReconnecting = 1;
            m_bOnline = 0;
            PostTo(m_hLoginWnd, WM_SESSION_RECONNECT);
        } else {
            SendTo(m_hLoginWnd, WM_SESSION_RESTART_CONNECT);
        }
        break;
    case TIMER_FRIEND_LIST: PostToWorker(TM_GET_FRIEND_LIST); break;
    case TIMER_TEAM_LIST: PostToWorker(TM_GET_TEAM_LIST); break;
    case TIMER_STATUS_LIST:
        if (++m_nStatusRetries <= STATUS_LIST_RETRIES) {
            PostToWorker(TM_GET_STATUS_LIST);
        } else if (m_bLoggedIn && !m_bReconnecting) {
            m_bReconnecting = 1;
            m_bOnline = 0;
            PostTo(m_hLoginWnd, WM_SESSION_RECONNECT);
        }
        break;
    case TIMER_FRIEND_INFO:
        if (!m_bFriendInfoLoaded)
            PostToWorker(TM_GET_FRIEND_INFO);
        break;
    case TIMER_GROUP_INFO:
        if (!m_bGroupsLoaded)
            PostToWorker(TM_GET_GROUP_INFO);
        break;
    case TIMER_SIGNATURES:
        if (!m_bSignaturesLoaded)
            PostToWorker(TM_GET_SIGNATURES);
        break;
    case TIMER_MEMOS:
        if (!m_bMemosLoaded)
            PostToWorker(TM_GET_MEMOS);
        break;
    case TIMER_OWN_INFO: PostToWorker(TM_GET_USER_INFO, m_nUin); break;
    case TIMER_KEEP_ALIVE:
        if (m_bLoggedIn)
            PostToWorker(TM_GET_STATUS_LIST, 0, 1);
        break;
    default: break; // the search, add-friend and network-check timers belong to their screens
    }
}
