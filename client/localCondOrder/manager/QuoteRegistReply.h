#pragma once

class MarketMessageBase;

// The answer callback of a quote registration that only logs the outcome:
// no answer or a failed registration "处理失败" (ERROR), no request needed
// "无需进行任何操作", success "处理成功" (INFO); other messages nothing.
class QuoteRegistReply
{
public:
    static void log(MarketMessageBase *reply);
};
