#include <QApplication>
int main() {}
