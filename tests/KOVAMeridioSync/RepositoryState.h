// What the demo server holds of one document, in one line for a test's expectations.
#pragma once

#include "tests/KOVAMeridioSync/MeridioServerFixture.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace MeridioTest {

// "refs=<containers> parts=<parts> marked=0|1" for the document on the server.
inline std::string StateOf(MeridioHost& host, long documentId) {
    std::ostringstream state;
    host.Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
        state << "refs=";
        for (long id : {1, 2, 3, 4}) {
            const auto& ids = repository.FindContainer(id)->documentIds;
            if (std::find(ids.begin(), ids.end(), documentId) != ids.end()) {
                state << id << ",";
            }
        }
        state << " parts=";
        for (const DemoMeridio::Repository::PartPlace& place : repository.PartsHolding(documentId)) {
            state << place.partId << ",";
        }
        state << " marked=" << repository.FindDocument(documentId)->markedForDelete;
    });
    return state.str();
}

} // namespace MeridioTest
