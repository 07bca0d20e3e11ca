/*
 * Hands the command line to qs::appmain and returns its status.
 */
#include "app/app.h"

int main(int argc, char** argv) {
    return qs::appmain(argc, argv);
}
