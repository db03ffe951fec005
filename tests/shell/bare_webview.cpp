// The floor for a web-view shell: a bare GTK window with one WebKitGTK view loading a blank page, or the page
// its argument names (a file: page may load the files beside it). Prints "tarvik: main page loaded" when the
// page has loaded, like tarvik-desktop --report-load, so benchmarks can set the two side by side.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         TRUE);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent load, gpointer) {
                         if (load == WEBKIT_LOAD_FINISHED) {
                             std::printf("tarvik: main page loaded\n");
                             std::fflush(stdout);
                         }
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argc > 1 ? argv[1] : "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
