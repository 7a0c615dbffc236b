#pragma once
// The search behind "Find Usage": what depends on an object (the dictionary's dependency view),
// what depends on it through a synonym, and the source lines of those dependents that name it as
// a word. Three queries at most: the synonyms and the sources each in one query over all the
// objects found. It runs on a worker over the window's own session: it reads no widget and no
// preference (the window hands it the search as values) and gives its rows in batches, as they
// come, to a sink the window queues to its own thread.

#include <QString>

#include <functional>
#include <vector>

namespace dac { class TOraQuery; }

namespace UFindUsage {

struct TSearch {
    QString Owner, Name, Type;   // the object searched; Type as the dictionary writes it
    bool DbaDependencies = false; // DBA_DEPENDENCIES may be tried (else ALL_)
    bool DbaSource = false;       // DBA_SOURCE may be tried
};

// A dependent object; below a synonym when SynOwner/SynName are set.
struct TDependent {
    QString SynOwner, SynName;
    QString Owner, Name, Type;
};

struct TSourceLine {
    QString Owner, Name, Type;
    int Line = 0;
    QString Text;
};

// What the search gives, in this order: the dependents, then the users of the synonyms among
// them, then the lines (in batches, each unit's lines in order). Called on the worker.
struct TSink {
    std::function<void(std::vector<TDependent>)> Dependents;
    std::function<void(std::vector<TSourceLine>)> Lines;
    // A DBA view failed and the ALL_ view was read instead.
    std::function<void()> DbaDependenciesFailed, DbaSourceFailed;
};

// The query texts (macros owner, view, on, view_source, objects; binds o, n, t).
extern const char* const kDependencies;
extern const char* const kDependSynonyms;
extern const char* const kSources;

// Runs the search over the three queries (bound to one session); Stop is asked between the
// steps and while the source lines are scanned. An error of a query raises.
void Run(const TSearch& S, dac::TOraQuery* Dependencies, dac::TOraQuery* DependSynonyms, dac::TOraQuery* Sources,
         const std::function<bool()>& Stop, const TSink& Sink);

} // namespace UFindUsage

// Whether the name stands in the text as a word (case ignored): before it a separator or the
// text's start, after it a separator or the text's end.
bool FindObjInStr(const QString& FindObjectOwner, const QString& FindObjectName, const QString& Text);
