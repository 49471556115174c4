// The small fixture that the stand-in's tests share, and a service started on it.
#pragma once

#include <kivo/KivoService.h>

#include <gtest/gtest.h>

#include "RawKivoClient.h"

inline const char kTestFixture[] = R"(
user 20001
password alpha1
nick Alpha
face 4
signature first signature
gender 1
age 25
province 9
category 0 Friends
category 3 Work
friend 20002 0
friend 20003 3
friend 20004 0
remark 20002 Bee
user 20002
password beta22
nick Beta
presence online
gender 2
age 20
province 9
friend 20001 0
user 20003
password gamma3
presence away
autoreply got {text}!
auth verify
friend 20001 0
user 20004
password delta4
auth refuse
verify 4821
group 9001 770001 Club
member 20001 20002 20003
)";

class KivoServiceTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(m_service.LoadFixtureText(kTestFixture, &strError)) << strError;
        ConfigureService();
        ASSERT_TRUE(m_service.Start(&strError)) << strError;
    }

    virtual void ConfigureService() {}

    // A client logged in as the account, or a failed assertion.
    void LogIn(CRawKivoClient* pClient, uint32_t nUin, const std::string& strPassword)
    {
        ASSERT_TRUE(pClient->Connect(m_service.Port()));
        ASSERT_EQ(0, pClient->Login(nUin, strPassword));
        ASSERT_TRUE(m_service.WaitForLogin(nUin));
    }

    kivo::CKivoService m_service;
};
