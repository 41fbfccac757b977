#pragma once

// Where a trading unit's valuation reports what changed since its last
// report: the funds, and the positions (the unit tells the manager).
//
// Threads: the thread owning the unit object (the report's timer).
class LOCValuationReports
{
public:
    virtual ~LOCValuationReports() = default;

    virtual void reportFunds() = 0;
    virtual void reportPositions() = 0;
};
