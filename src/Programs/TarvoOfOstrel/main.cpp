// The launcher.
int main() {
    return 0;
}
