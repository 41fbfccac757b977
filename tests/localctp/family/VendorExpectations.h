#pragma once

#include "localctp/chuangyida/LOCCYDTraits.h"
#include "localctp/jieyisi/LOCJieYiSiTraits.h"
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
};
