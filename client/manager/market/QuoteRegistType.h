#pragma once

// What a registration call does for its listener on each instrument, and the
// push type the server is asked for: Full 10 (quotes, K-line bars, deal
// details), Simple 5 (quotes only), the two deregistrations 0 when the
// instrument is left without listeners.
enum QuoteRegistType {
    QuoteRegistType_DeregistSimple = 0,
    QuoteRegistType_DeregistFull = 1,
    QuoteRegistType_Simple = 50,
    QuoteRegistType_Full = 100,
};
