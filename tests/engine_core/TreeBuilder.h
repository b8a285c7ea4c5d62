// Small hand-built model trees for tests: a tree is written as nested specs and built into nodes that
// the builder owns, as an imported file's node owns the nodes it makes.
#pragma once

#include "engine/ModelNode.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NodeSpec
{
    std::string name;
    std::optional<std::array<double, 6>> box; // xmin, xmax, ymin, ymax, zmin, zmax
    std::vector<NodeSpec> children;
};

class TreeBuilder
{
public:
    // make builds each node: a ModelNode, or a test's own subclass.
    explicit TreeBuilder(std::function<std::unique_ptr<ModelNode>()> make_ = []
                         { return std::make_unique<ModelNode>(); })
        : make(std::move(make_))
    {
    }

    ModelNode* Build(const NodeSpec& spec)
    {
        nodes.push_back(make());
        ModelNode* node = nodes.back().get();
        node->name = spec.name;
        if (spec.box)
        {
            const auto& e = *spec.box;
            node->boundingBox = std::make_unique<BoundingBox>(e[0], e[1], e[2], e[3], e[4], e[5]);
        }
        for (const NodeSpec& child : spec.children)
            node->AddChild(Build(child));
        return node;
    }

private:
    std::function<std::unique_ptr<ModelNode>()> make;
    std::vector<std::unique_ptr<ModelNode>> nodes;
};
