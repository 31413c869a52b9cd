// Loads arbitrary table and class records through a save file's object table. The table must
// stay inside its records and allocate no more than they hold; whatever objects it makes must
// save into a new file and load back from it to the same graph.
#include "framework/cKWCOM.h"
#include "fuzz/SaveFileFuzzing.h"
#include "resdb/cKWDBSegmentSaveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace
{

// Names the record in the copied file that lists the nodes; _SaveNodes writes it and _LoadNodes
// looks it up.
const cKWPersistResourceKey kRootsKey(0x7e5a6001, 0x7e5a6002, 1);

// Aborts in builds with NDEBUG too, where assert() would vanish.
void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string _Path(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("vh_fuzz_savefile_" + std::to_string(getpid()) + name))
        .string();
}

// Answers null when the file does not open, so callers check the result before using it.
cKWRefPtr<cKWDBSegmentSaveFile> _SaveFile(const std::string& path, bool write)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile);
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    if (!segment->Open(!write, write))
        segment.Reset();
    return segment;
}

// Each node's number, text and children, the children by their place among the nodes.
std::vector<std::string> _Describe(const std::vector<cKWRefPtr<cTestNode>>& nodes)
{
    // Addresses differ between the made graph and the one loaded back, so children are named by
    // index. A node whose children are the second node and null ends in "1,-,".
    std::map<const cTestNode*, size_t> place;
    for (size_t i = 0; i < nodes.size(); ++i)
        place.emplace(nodes[i].get(), i);
    std::vector<std::string> lines;
    for (const cKWRefPtr<cTestNode>& node : nodes)
    {
        std::string line = std::to_string(node->GetClassID()) + ":" + std::to_string(node->value) +
                           ":" + node->name + ":";
        for (const cKWRefPtr<cTestNode>& child : node->children)
        {
            const auto found = place.find(child.get());
            // A child outside the list has no index and aborts; a null child is allowed and
            // written as "-".
            _Check(!child || found != place.end());
            line += child ? std::to_string(found->second) + "," : "-,";
        }
        lines.push_back(line);
    }
    return lines;
}

// Stores the count, then one reference per node in list order, and closes that record before
// SaveObjects runs. Trouble with the record aborts; false means that saving the objects or closing
// the file failed.
bool _SaveNodes(const std::string& path, const std::vector<cKWRefPtr<cTestNode>>& nodes)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment = _SaveFile(path, true);
    _Check(segment);
    cKWRefPtr<cIKWWriteRecord> record;
    _Check(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
    record->WriteUint32(Uint32(nodes.size()));
    for (const cKWRefPtr<cTestNode>& node : nodes)
        record->WriteObjectRef(node);
    _Check(!record->IsFailed() && segment->CloseWriteRecord(record));
    return segment->SaveObjects() && segment->Close();
}

std::vector<cKWRefPtr<cTestNode>> _LoadNodes(const std::string& path, bool& loaded)
{
    std::vector<cKWRefPtr<cTestNode>> nodes;
    cKWRefPtr<cKWDBSegmentSaveFile> segment = _SaveFile(path, false);
    _Check(segment);
    // The objects are loaded before any reference to them is read.
    loaded = segment->LoadObjects();
    cKWRefPtr<cIKWReadRecord> record;
    if (!segment->OpenReadRecord(&kRootsKey, record.AsOutParam()))
        return nodes;
    // Stays 0 if the read leaves it alone, so the loop then makes no pass.
    Uint32 count = 0;
    record->ReadUint32(&count);
    for (Uint32 i = 0; i < count && !record->IsFailed(); ++i)
    {
        cKWRefPtr<cIKWSerializableObject> object;
        record->ReadObjectRef(object.AsOutParam(), false);
        // The cast is unchecked. It holds because _SaveNodes puts only cTestNode references under
        // this key.
        nodes.push_back(static_cast<cTestNode*>(object.get()));
    }
    loaded = loaded && !record->IsFailed() && segment->CloseReadRecord(record);
    return nodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    static cTestNodeCOM com;
    KWSetCOM(&com);
    const std::string input = _Path(".vyr");
    const std::string copy = _Path("_copy.vyr");
    std::remove(input.c_str());
    std::remove(copy.c_str());

    cFuzzSaveFile file = FuzzParse(data, size);
    if (file.flags & kFuzzFixChecksums)
        for (cFuzzBytes& record : file.classes)
            FuzzFixChecksums(record);
    {
        // Writes the input's bytes as plain records, so the table need not be one that SaveObjects
        // could produce. The scope ends the writer before the same path is opened as a save file.
        cKWRefPtr<cKWDBSegmentPackedFile> packed = FuzzPackedFile(input, true);
        _Check(packed);
        packed->WriteRecord(kFuzzTableKey, file.table.data(), Uint32(file.table.size()));
        for (int i = 0; i < 2; ++i)
            packed->WriteRecord(kFuzzClassKeys[i], file.classes[i].data(),
                                Uint32(file.classes[i].size()));
        _Check(packed->Close());
    }
    com.loadNow = (file.flags & kFuzzLoadNow) != 0;
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = _SaveFile(input, false);
        _Check(segment);
        // Arbitrary bytes may well fail to load, so the first result is ignored. A second call
        // must answer false, whatever the first one did.
        segment->LoadObjects();
        _Check(!segment->LoadObjects());
        segment->Close();
    }

    // Whatever was made, well read or not, is a graph that must survive a save and a load.
    const std::vector<cKWRefPtr<cTestNode>> made = com.made;
    com.made.clear();
    const std::vector<std::string> before = _Describe(made);
    if (!made.empty())
    {
        _Check(_SaveNodes(copy, made));
        bool loaded = false;
        const std::vector<cKWRefPtr<cTestNode>> back = _LoadNodes(copy, loaded);
        // Unlike the first load, this one reads a file just saved here, so failure is an error.
        _Check(loaded);
        _Check(back.size() == made.size());
        _Check(_Describe(back) == before);
    }
    // Nodes can refer to each other in a ring, A to B and B to A, and would then hold each other's
    // counts above zero. Dropping the children first lets them be freed.
    for (const cKWRefPtr<cTestNode>& node : made)
        node->children.clear();
    com.Forget();
    KWSetCOM(nullptr);
    std::remove(input.c_str());
    std::remove(copy.c_str());
    return 0;
}
