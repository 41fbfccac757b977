#pragma once

#include "localctp/chuangyida/LOCCYDTraits.h"
#include "localctp/jieyisi/LOCJieYiSiTraits.h"
#include "localctp/quanshang/LOCQuanShangTraits.h"
#include "localctp/ronghang/LOCRongHangTraits.h"
#include "localctp/velkranto/LOCKivTraits.h"
#include "localctp/velkrantoouter/LOCKivOuterTraits.h"
#include "localctp/wenhua/LOCWenHuaTraits.h"

// What each vendor's adapter is expected to do where vendors differ, written
// out here rather than read from the traits under test.
template <class Traits>
struct VendorExpectations;

// What most vendors' requests carry; a vendor that differs says so.
struct CommonRequestExpectations
{
    // The login sends product info, client IP and MAC address.
    static constexpr bool loginSendsTerminal = true;
    // Funds, order and trade queries without an investor name the own user;
    // position and margin-rate queries always do.
    static constexpr bool namesOwnInvestor = false;
    // Orders and margin-rate queries carry the instrument's exchange.
    static constexpr bool sendsExchange = false;
};

template <>
struct VendorExpectations<LOCKivOuterTraits> : CommonRequestExpectations
{
    static constexpr const char *flowFolder = "KIVDIR";
    static constexpr int instrumentBytes = 80;
    static constexpr int orderInsertInterval = 50;
    static constexpr int queryInterval = 100;
    static constexpr const char *libraryMissing = "VelkrantoCTP的dll加载失败";
    static constexpr const char *factoryMissing = "VelkrantoCTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "Velkranto的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "Velkranto的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "Velkranto服务器认证失败";
    // The error id a login refused with ErrorID 3 reports.
    static constexpr int refusedLoginErrorId = 3;
    // The login request: its debug line before, the client's addresses in it.
    static constexpr bool loginRequestLine = true;
    static constexpr bool clientAddressSent = true;
    // Limit prices go out rounded to 3 decimals; the commission query is sent.
    static constexpr bool roundsPrice = false;
    static constexpr bool commissionQuerySent = true;
    // The line before each held fill is replayed; null: none.
    static constexpr const char *heldFillLine = "vkt AAAAAA";
    static constexpr bool fillValidLine = true;
    // The end line of the post-login queries.
    static constexpr bool postLoginEndLine = true;
    // The quiet wait in the login chain; 0: none.
    static constexpr int chainQuietMs = 0;
};

template <>
struct VendorExpectations<LOCKivTraits> : VendorExpectations<LOCKivOuterTraits>
{
    static constexpr int instrumentBytes = 30;
};

template <>
struct VendorExpectations<LOCCYDTraits> : CommonRequestExpectations
{
    static constexpr const char *flowFolder = "CYDDIR";
    static constexpr int instrumentBytes = 80;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 300;
    static constexpr const char *libraryMissing = "创易达CTP的dll加载失败";
    static constexpr const char *factoryMissing = "创易达CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "创易达的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "创易达的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "创易达服务器认证失败";
    static constexpr int refusedLoginErrorId = 3;
    static constexpr bool loginRequestLine = true;
    static constexpr bool clientAddressSent = true;
    static constexpr bool roundsPrice = false;
    static constexpr bool commissionQuerySent = true;
    static constexpr const char *heldFillLine = "CYD AAAAAA";
    static constexpr bool fillValidLine = true;
    static constexpr bool postLoginEndLine = true;
    static constexpr int chainQuietMs = 0;
};

template <>
struct VendorExpectations<LOCJieYiSiTraits> : CommonRequestExpectations
{
    static constexpr const char *flowFolder = "JYSDIR";
    static constexpr int instrumentBytes = 30;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
    static constexpr const char *libraryMissing = "杰宜斯CTP的dll加载失败";
    static constexpr const char *factoryMissing = "杰宜斯CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "杰宜斯的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "杰宜斯的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "杰宜斯服务器认证失败";
    static constexpr int refusedLoginErrorId = -1;
    static constexpr bool loginRequestLine = true;
    static constexpr bool clientAddressSent = true;
    static constexpr bool roundsPrice = false;
    static constexpr bool commissionQuerySent = true;
    static constexpr const char *heldFillLine = nullptr;
    static constexpr bool fillValidLine = false;
    static constexpr bool postLoginEndLine = true;
    static constexpr int chainQuietMs = 0;
};

template <>
struct VendorExpectations<LOCQuanShangTraits> : CommonRequestExpectations
{
    static constexpr const char *flowFolder = "QSDIR";
    static constexpr int instrumentBytes = 80;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
    static constexpr const char *libraryMissing = "券商CTP的dll加载失败";
    static constexpr const char *factoryMissing = "券商CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "券商的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "券商的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "券商服务器认证失败";
    static constexpr int refusedLoginErrorId = -1;
    static constexpr bool loginRequestLine = false;
    static constexpr bool clientAddressSent = true;
    static constexpr bool roundsPrice = true;
    static constexpr bool commissionQuerySent = false;
    static constexpr const char *heldFillLine = nullptr;
    static constexpr bool fillValidLine = false;
    static constexpr bool postLoginEndLine = true;
    static constexpr int chainQuietMs = 1200;
};

template <>
struct VendorExpectations<LOCRongHangTraits> : CommonRequestExpectations
{
    static constexpr const char *flowFolder = "RHDIR";
    static constexpr int instrumentBytes = 30;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
    // The loader's reason follows the colon.
    static constexpr const char *libraryMissing = "融航CTP的dll加载失败:";
    static constexpr const char *factoryMissing = "融航CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "融航的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "融航的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "融航服务器认证失败";
    static constexpr int refusedLoginErrorId = -1;
    static constexpr bool loginRequestLine = false;
    static constexpr bool clientAddressSent = false;
    static constexpr bool roundsPrice = true;
    static constexpr bool commissionQuerySent = true;
    static constexpr const char *heldFillLine = nullptr;
    static constexpr bool fillValidLine = false;
    static constexpr bool postLoginEndLine = false;
    static constexpr int chainQuietMs = 1200;
};

template <>
struct VendorExpectations<LOCWenHuaTraits>
{
    static constexpr const char *flowFolder = "WHDIR";
    static constexpr int instrumentBytes = 80;
    static constexpr int orderInsertInterval = 200;
    static constexpr int queryInterval = 400;
    static constexpr const char *libraryMissing = "文华CTP的dll加载失败";
    static constexpr const char *factoryMissing = "文华CTP的调用地址获取失败";
    static constexpr const char *flowFolderFailed = "文华的临时文件夹创建失败";
    static constexpr const char *userFolderFailed = "文华的用户信息文件夹创建失败";
    static constexpr const char *authenticateFailed = "文华服务器认证失败";
    static constexpr int refusedLoginErrorId = 3;
    static constexpr bool loginSendsTerminal = false;
    static constexpr bool namesOwnInvestor = true;
    static constexpr bool sendsExchange = true;
    static constexpr bool loginRequestLine = true;
    // Neither address is looked up nor sent.
    static constexpr bool clientAddressSent = false;
    static constexpr bool roundsPrice = false;
    static constexpr bool commissionQuerySent = true;
    // A held fill is replayed without a line before it.
    static constexpr const char *heldFillLine = nullptr;
    static constexpr bool fillValidLine = true;
    static constexpr bool postLoginEndLine = true;
    static constexpr int chainQuietMs = 0;
};
