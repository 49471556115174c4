// kivo-service --fixture FILE [--listen 127.0.0.1:PORT ...] [--gateway 127.0.0.1:PORT | --no-gateway]
// Serves the fixture's accounts until interrupted and prints every request on stdout; reads console
// commands (see KivoConsole.h) from stdin, "quit" ends it.
#include <kivo/KivoConsole.h>
#include <kivo/KivoService.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options
{
    std::string m_strFixture;
    std::vector<std::pair<std::string, uint16_t>> m_vecListen;
    std::pair<std::string, uint16_t> m_gateway{"127.0.0.1", 80};
    // Tells a gateway address the user asked for from the built-in default; main falls back to
    // running without a gateway only for the default.
    bool m_bGatewayGiven = false;
    bool m_bGateway = true;
};

void Usage()
{
    std::fprintf(stderr, "usage: kivo-service --fixture FILE [--listen 127.0.0.1:PORT ...] "
                         "[--gateway 127.0.0.1:PORT | --no-gateway]\n"
                         "  default endpoints 127.0.0.1:13001 and 127.0.0.1:14000, gateway 127.0.0.1:80\n");
}

bool ParseEndpoint(const char* pszText, std::pair<std::string, uint16_t>* pOut)
{
    std::string s = pszText;
    size_t nColon = s.rfind(':');
    if (nColon == std::string::npos)
        return false;
    char* pEnd = nullptr;
    unsigned long nPort = std::strtoul(s.c_str() + nColon + 1, &pEnd, 10);
    // *pEnd catches text after the digits, and a missing port parses as 0 and is refused.
    // KivoParseIp answers in host order, so the top byte is the first number of the address; text
    // that is no address gives 0 and fails the same test.
    if (*pEnd || nPort == 0 || nPort > 65535 || (kivo::KivoParseIp(s.substr(0, nColon)) >> 24) != 127)
        return false;
    *pOut = {s.substr(0, nColon), static_cast<uint16_t>(nPort)};
    return true;
}

bool ParseOptions(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches below and ends
        // in the usage text.
        bool bHasValue = i + 1 < argc;
        if (arg == "--fixture" && bHasValue) {
            pOptions->m_strFixture = argv[++i];
        } else if (arg == "--listen" && bHasValue) {
            std::pair<std::string, uint16_t> endpoint;
            if (!ParseEndpoint(argv[++i], &endpoint))
                return false;
            pOptions->m_vecListen.push_back(endpoint);
        } else if (arg == "--gateway" && bHasValue) {
            if (!ParseEndpoint(argv[++i], &pOptions->m_gateway))
                return false;
            pOptions->m_bGatewayGiven = true;
        } else if (arg == "--no-gateway") {
            // Nothing sets this back to true, so --no-gateway wins over --gateway whichever comes
            // first.
            pOptions->m_bGateway = false;
        } else {
            return false;
        }
    }
    // The default endpoints apply only when no --listen was given; a single --listen replaces
    // both.
    if (pOptions->m_vecListen.empty())
        pOptions->m_vecListen = {{"127.0.0.1", 13001}, {"127.0.0.1", 14000}};
    return !pOptions->m_strFixture.empty();
}

// Builds and starts a service from nothing, so main can call it a second time without the gateway
// after a failed start. Null means the fixture did not load or the start failed, with the reason
// in *pstrError.
std::unique_ptr<kivo::CKivoService> MakeService(const Options& options, bool bGateway, std::string* pstrError)
{
    auto pService = std::make_unique<kivo::CKivoService>();
    if (!pService->LoadFixtureFile(options.m_strFixture, pstrError))
        return nullptr;
    for (const auto& endpoint : options.m_vecListen)
        pService->AddEndpoint(endpoint.second, endpoint.first);
    if (bGateway)
        pService->AddGateway(options.m_gateway.second, options.m_gateway.first);
    // Runs on the service's thread for each logged request and must not call back into the
    // service. The time is split into seconds and milliseconds: 12345 prints as 12.345.
    pService->SetLogSink([](const kivo::KivoLogEntry& entry) {
        std::printf("%8llu.%03llu #%u :%u seq=%u uin=%u status=%u %s\n",
                    static_cast<unsigned long long>(entry.m_nTimeMs / 1000),
                    static_cast<unsigned long long>(entry.m_nTimeMs % 1000), entry.m_nConnection,
                    entry.m_nPort, entry.m_nSequence, entry.m_nUin, entry.m_nStatus,
                    entry.m_strSummary.c_str());
        // Without the flush, output sent to a pipe or file would sit in the buffer instead of
        // appearing request by request.
        std::fflush(stdout);
    });
    if (!pService->Start(pstrError))
        return nullptr;
    return pService;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        Usage();
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before MakeService: new threads inherit this mask. A thread that left these
    // signals unblocked could take one with its default action, ending the process before sigwait
    // sees it and Stop runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string strError;
    auto pService = MakeService(options, options.m_bGateway, &strError);
    // Retries only when the gateway was wanted, its address was the default and the error text
    // names port 80. A gateway given on the command line that cannot start is an error, as is any
    // other failure.
    if (!pService && options.m_bGateway && !options.m_bGatewayGiven &&
        strError.find(":80:") != std::string::npos) {
        // Port 80 needs privileges the user may not have; the direct endpoints still serve.
        std::fprintf(stderr, "kivo-service: no gateway (%s)\n", strError.c_str());
        pService = MakeService(options, false, &strError);
    }
    if (!pService) {
        std::fprintf(stderr, "kivo-service: %s\n", strError.c_str());
        return 1;
    }
    // Endpoints were added in the order of m_vecListen, so index i means the same one on both
    // sides.
    for (size_t i = 0; i < pService->EndpointCount(); ++i)
        std::printf("kivo-service: listening on %s:%u\n", options.m_vecListen[i].first.c_str(),
                    pService->Port(i));
    if (pService->GatewayPort())
        std::printf("kivo-service: gateway on %s:%u\n", options.m_gateway.first.c_str(),
                    pService->GatewayPort());
    std::printf("kivo-service: type \"help\" for commands\n");
    std::fflush(stdout);
    // The console thread keeps the service alive with its own reference; it ends with the process.
    std::shared_ptr<kivo::CKivoService> pShared = std::move(pService);
    std::thread([pShared] {
        std::string strLine;
        // End of input ends only this thread; the service goes on serving until a signal arrives.
        while (std::getline(std::cin, strLine)) {
            if (strLine == "quit") {
                // Sends the process the signal main waits for, so "quit" shuts down the same way
                // as an interrupt. It stays pending if main has not reached sigwait yet.
                kill(getpid(), SIGTERM);
                return;
            }
            std::string strAnswer = kivo::RunKivoConsoleCommand(*pShared, strLine);
            if (!strAnswer.empty())
                std::printf("kivo-service: %s\n", strAnswer.c_str());
            std::fflush(stdout);
        }
    }).detach();
    int nSignal = 0;
    sigwait(&signals, &nSignal);
    // Stop is called explicitly because the console thread may still hold a reference, in which
    // case dropping main's own would not run the destructor.
    pShared->Stop();
    return 0;
}
