/* Small trees for the browser's unit tests, built and laid out as the driver does. */
#ifndef ZUB_TEST_TREEFIXTURE_H
#define ZUB_TEST_TREEFIXTURE_H

#include <string.h>

#include <string>
#include <vector>

#include "records/Text.h"
#include "records/dirnode.h"
#include "records/nameset.h"
#include "tree/treemodel.h"

struct Tree {
    dirnode *root;
    explicit Tree(const std::vector<std::string> &paths) {
        nameset *list = namesetNew();
        for (const auto &p : paths) addToNamesetArray(textNew(p.c_str()), list);
        root = createRootNode();
        buildTreeFromNameset(list, root);
        setXYTree(root);
        freeNameset(list, 1);
    }
    ~Tree() { freeDirnode(root, 1); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    /* The node on path, which must be in the tree. */
    dirnode *at(const std::string &path) const {
        std::vector<char> buf(path.begin(), path.end());
        buf.push_back('\0');
        return searchNodeForDir(buf.data(), root, 1);
    }
    void relayout() const { setXYTree(root); }
};

/* The node's path written with the top node's name, for readable failures. */
inline std::string nameOf(dirnode *node) {
    if (!node) return "(none)";
    char path[TREE_PATH_SIZE];
    return std::string(getNodeFullPath(node, path));
}

/* Every visible node in display order, walked the plain way: node, then its children. */
inline void displayOrder(dirnode *node, std::vector<dirnode *> &out) {
    out.push_back(node);
    if (node->fold) return;
    for (int i = 0; i < node->size; i++) displayOrder(node->subdirs[i], out);
}

inline int lastLineOf(dirnode *node) { return dirnodeGetY(getLastDescendant(node)); }

#endif
