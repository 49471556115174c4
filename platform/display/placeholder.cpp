// Empty until this area has sources of its own.
