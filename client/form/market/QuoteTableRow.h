#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

// One row of the quote table: its instrument, the last quote written to it
// and its place in the last snapshot sort.
struct QuoteTableRow
{
    int sortRank = 0;
    InstrumentModel instrument;
    InstrumentQuoteModel quote;
};
