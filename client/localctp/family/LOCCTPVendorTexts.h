#pragma once

#include <array>
#include <cstddef>

// The log texts of the connection and login chain that every vendor's adapter
// writes with its own name in front ("<Vendor>服务器网络连接成功"), made at
// compile time from the name so that a vendor's traits need only inherit
// LOCCTPVendorTexts<name>; and the behaviour every vendor shares unless its
// traits say otherwise (a vendor's traits hide a value by declaring their
// own).
template <const char *Vendor>
struct LOCCTPVendorTexts
{
private:
    static constexpr std::size_t length(const char *text)
    {
        std::size_t n = 0;
        while (text[n] != 0)
            ++n;
        return n;
    }

    template <const char *Rest>
    struct Joined
    {
        static constexpr std::array<char, length(Vendor) + length(Rest) + 1> make()
        {
            std::array<char, length(Vendor) + length(Rest) + 1> out{};
            std::size_t n = 0;
            for (std::size_t i = 0; Vendor[i] != 0; ++i)
                out[n++] = Vendor[i];
            for (std::size_t i = 0; Rest[i] != 0; ++i)
                out[n++] = Rest[i];
            return out;
        }
        static constexpr std::array<char, length(Vendor) + length(Rest) + 1> text = make();
    };

    static constexpr char kLibraryLoadFailed[] = "CTP的dll加载失败";
    static constexpr char kFactoryMissing[] = "CTP的调用地址获取失败";
    static constexpr char kFlowFolderFailed[] = "的临时文件夹创建失败";
    static constexpr char kUserFolderFailed[] = "的用户信息文件夹创建失败";
    static constexpr char kFrontConnected[] = "服务器网络连接成功";
    static constexpr char kFrontDisconnected[] = "服务器网络断开:%1";
    static constexpr char kAuthenticated[] = "服务器认证成功";
    static constexpr char kAuthenticatedInWrongState[] = "服务器认证成功，然而当前状态不正确:%1.账号:%2";
    static constexpr char kAuthenticateFailed[] = "服务器认证失败";
    static constexpr char kLoggedIn[] = "服务器登录成功";
    static constexpr char kLoggedInWrongState[] = "服务器登录成功，然而当前状态不正确:%1.账号:%2";
    static constexpr char kLoginFailed[] = "服务器登录失败";

public:
    static constexpr const char *libraryLoadFailed = Joined<kLibraryLoadFailed>::text.data();
    static constexpr const char *factoryMissing = Joined<kFactoryMissing>::text.data();
    static constexpr const char *flowFolderFailed = Joined<kFlowFolderFailed>::text.data();
    static constexpr const char *userFolderFailed = Joined<kUserFolderFailed>::text.data();
    static constexpr const char *frontConnected = Joined<kFrontConnected>::text.data();
    static constexpr const char *frontDisconnected = Joined<kFrontDisconnected>::text.data();
    static constexpr const char *authenticated = Joined<kAuthenticated>::text.data();
    static constexpr const char *authenticatedInWrongState = Joined<kAuthenticatedInWrongState>::text.data();
    static constexpr const char *authenticateFailed = Joined<kAuthenticateFailed>::text.data();
    static constexpr const char *loggedIn = Joined<kLoggedIn>::text.data();
    static constexpr const char *loggedInWrongState = Joined<kLoggedInWrongState>::text.data();
    static constexpr const char *loginFailed = Joined<kLoginFailed>::text.data();
    // The debug line of every investor answer.
    static constexpr const char *investorAnswer = loggedIn;

    // The login request carries only broker, user and password: no product
    // info, client IP or MAC address (and neither is looked up).
    static constexpr bool loginCarriesOnlyCredentials = false;
    // The funds, order and trade queries name the adapter's own user when
    // given no investor; the position and margin-rate queries always do.
    static constexpr bool queriesNameOwnInvestor = false;
    // Order inserts and margin-rate queries carry the instrument's exchange
    // from the reference data.
    static constexpr bool sendsInstrumentExchange = false;
    // An authentication answer without a record fails.
    static constexpr bool authenticationNeedsRecord = true;
    // The quiet wait after the last investor answer and after the last
    // statement answer of the chain; 0: none.
    static constexpr int chainQuietMs = 0;
    // A confirmation answer without a record counts as failed.
    static constexpr bool confirmNeedsRecord = true;
    // A successful confirmation answer while logging in queries the
    // statement again.
    static constexpr bool confirmReRunsStatement = false;
    // The info lines of the post-login sequence's end and of a stop; the
    // stop before the trade query has a line of its own.
    static constexpr bool postLoginEndLines = true;
    static constexpr bool stopLineBeforeTrades = true;
    // The error line before each held fill is replayed; null: none.
    static constexpr const char *heldFillLine = nullptr;
    // The info line before a new fill is booked.
    static constexpr bool logsFillValid = true;
    // New fills go to the front of the kept fills, else to the back.
    static constexpr bool fillsPrepended = false;
    // An order the order query lists as touched ('c') gets status touched.
    static constexpr bool touchedOrdersKept = true;
    // A return of a later trading day than the login's rolls the books to
    // that day: the domestic fronts stay connected into the night session,
    // which belongs to the next trading day.
    static constexpr bool rollsTradingDay = true;
    // The currency of the account's own funds record (LOCCTPAnswerRules::
    // isAccountFunds); a domestic broker keeps the account in yuan and may
    // list a record for each other currency it holds.
    static constexpr const char *accountCurrency = "CNY";
    // The request side: the debug line before a login request, the client's
    // IP and MAC address in it, limit prices rounded to 3 decimals, a real
    // commission-rate query, and the loader's reason inserted for %1 in the
    // load-failure text.
    static constexpr bool logsLoginRequestLine = true;
    static constexpr bool sendsClientAddress = true;
    static constexpr bool roundsLimitPrice = false;
    static constexpr bool sendsCommissionQuery = true;
    static constexpr bool loadFailureTextHasReason = false;
};
