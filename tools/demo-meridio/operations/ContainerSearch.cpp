// DMWS SearchContainers: the containers whose properties meet the search terms of a DMDataSet, as
// SEARCHRESULTS_CONTAINERS rows of a DMDataSet result. The demo understands string terms on the title
// and the owner name.

#include "tools/demo-meridio/operations/OperationTable.h"
#include "tools/demo-meridio/operations/SearchInfo.h"
#include "tools/demo-meridio/soap/SoapReply.h"

namespace DemoMeridio {
namespace {

std::string TitleOf(const Repository&, const Container& container) {
    return container.title;
}

std::string OwnerOf(const Repository&, const Container& container) {
    return container.owner;
}

bool IsRecordsManagement(ContainerKind kind) {
    return kind == ContainerKind::Folder || kind == ContainerKind::Class;
}

// Document-management containers have no folder type; every other kind gives its number.
std::string FolderTypeOf(const Repository&, const Container& container) {
    return container.kind == ContainerKind::Container ? "" : std::to_string(static_cast<int>(container.kind));
}

// "/" and the title of each records-management ancestor, outermost first; empty for a container that
// is not records-management or whose parent is not.
std::string ParentTitlePathOf(const Repository& repository, const Container& container) {
    std::string path;
    if (!IsRecordsManagement(container.kind)) {
        return path;
    }
    for (const Container* parent = repository.FindContainer(container.parentId);
         parent != nullptr && IsRecordsManagement(parent->kind) && parent->id != container.id;
         parent = repository.FindContainer(parent->parentId)) {
        path.insert(0, "/" + parent->title);
    }
    return path;
}

const std::vector<SearchProperty<Container>> kProperties = {
    {"PROP_W_title", TitleOf, true},
    {"PROP_ownerName", OwnerOf, true},
    {"PROP_folderType", FolderTypeOf, false},
    {"PROP_rmFolderParentTitlePath", ParentTitlePathOf, false},
};

void CollectHits(const Repository& repository, long parentId, const SearchOf<Container>& search,
                 std::vector<const Container*>& hits) {
    for (const Container* container : repository.ChildContainers(parentId)) {
        if (search.Meets(repository, *container)) {
            hits.push_back(container);
        }
        CollectHits(repository, container->id, search, hits);
    }
}

HttpReply SearchContainers(OperationContext& context) {
    const SearchOf<Container> search(context.request.operation, "SearchContainers", kProperties);
    const Repository& repository = context.repository;
    std::vector<const Container*> hits;
    CollectHits(repository, 0, search, hits);
    return search.Reply(context, std::move(hits), "SEARCHRESULTS_CONTAINERS", "containerId");
}

} // namespace

void RegisterContainerSearchOperations(OperationTable& table) {
    table.Add({Service::DMWS, "SearchContainers", SearchContainers, true, {}});
}

} // namespace DemoMeridio
