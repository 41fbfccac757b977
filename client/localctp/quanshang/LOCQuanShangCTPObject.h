#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/quanshang/LOCQuanShangSpiObject.h"
#include "localctp/quanshang/LOCQuanShangTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCQuanShangTraits>;

// Broker adapter for the QS (券商) trader API; kind 2, server category "QS".
class LOCQuanShangCTPObject : public LOCCTPAdapter<LOCQuanShangTraits>
{
public:
    explicit LOCQuanShangCTPObject(LOCTraderCallbackBase *callback);
    ~LOCQuanShangCTPObject() override;
};
