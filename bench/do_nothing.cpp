// A program that does nothing, linked statically where the host allows:
// the bare process start.
int main() { return 0; }
