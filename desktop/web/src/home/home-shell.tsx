import { lazy, Suspense, useEffect, useState } from "react";
import { useStore } from "zustand";
import { quietButton } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import { useStageReadiness } from "../shared/ui/stage-swap";
import { Icon } from "../shared/ui/icon";
import { AddClassView } from "./add-class-view";
import { ClassLibrary } from "./class-library";
import { ClassPage } from "./class-page";
import { ClassSettingsDialog } from "./class-settings-dialog";
import { FollowupList } from "./followup-list";
import type { HomeModel } from "./home-model";
import { HomePage } from "./home-page";
import { EmptyState, Notice } from "../shared/ui/notice";
import { retryHome, useOfflineNotice, useReloadWhenBack } from "./offline";
import { Sidebar, type HomePage as Page } from "./sidebar";

const ImportPage = lazy(() => import("../import/import-page").then((module) => ({ default: module.ImportPage })));

// Marked once per page when the student first sees their classes; the start-up measurements read it.
export const HOME_SHOWN_MARK = "tarvik:home-shown";

export interface HomeShellProps {
  screen: HomeScreenProps;
  model: HomeModel;
  page: Page;
  // Told of every page the shell moves to.
  onPage?: (page: Page) => void;
}

// Home, the class library, one class's page and the full to-do list, with the sidebar.
export function HomeShell({ screen, model, page: firstPage, onPage }: HomeShellProps) {
  const [page, setPage] = useState<Page>(firstPage);
  const [importing, setImporting] = useState(false);
  const state = useStore(model.store);
  const ready = useStageReadiness();
  const offline = useOfflineNotice(model, screen);
  useReloadWhenBack(model, screen);
  const retry = () => retryHome(model, screen);
  useEffect(() => {
    if (state.status === "ready" && performance.getEntriesByName(HOME_SHOWN_MARK).length === 0) performance.mark(HOME_SHOWN_MARK);
  }, [state.status]);
  // A stage swap into the app waits for the classes.
  useEffect(() => {
    ready(model.whenLoaded());
  }, [model, ready]);

  const goTo = (next: Page) => {
    if (state.saving) return;
    if (state.adding && state.classes.length > 0) model.cancelAdding();
    model.search.close();
    setImporting(false);
    setPage(next);
    onPage?.(next);
  };
  // The form shows over whichever page it was opened from, which the sidebar keeps marked and a cancel returns to.
  const addClass = () => {
    if (state.saving) return;
    model.search.close();
    setImporting(false);
    model.startAdding();
  };
  const openClass = (id: string) => {
    model.select(id);
    goTo("class");
  };
  const adding = state.adding || (state.status === "ready" && state.classes.length === 0);
  const selected = state.classes.find((record) => record.id === state.selectedId) ?? null;
  const openFollowups = state.followups.items.filter((item) => !item.completed).length;

  let content;
  if (state.status === "loading" && state.classes.length === 0) {
    content = <EmptyState icon="clock" title="Getting your classes ready…" />;
  } else if (state.status === "unavailable" && state.classes.length === 0) {
    content = <EmptyState icon="wifi.slash" title="Tarvik cannot reach its service." line="Check the connection and try again." onRetry={retry} />;
  } else if (adding && importing) {
    content = (
      <Suspense fallback={null}>
        <ImportPage api={screen.api} platform={screen.platform} onBack={() => setImporting(false)} onImported={() => void model.load()} />
      </Suspense>
    );
  } else if (adding) {
    content = <AddClassView model={model} name={screen.who.name} clock={screen.clock} onImport={() => setImporting(true)} />;
  } else if (page === "classes") {
    content = (
      <div className="flex flex-col gap-6">
        <h1 className="tv-enter text-3xl font-semibold tracking-tight text-stone-900">Your classes.</h1>
        <ClassLibrary model={model} onOpen={openClass} onAddClass={addClass} />
      </div>
    );
  } else if (page === "followups") {
    content = (
      <div className="flex flex-col gap-5">
        <button type="button" className={`${quietButton} -ml-2 self-start`} onClick={() => goTo("home")}>
          <Icon name="chevron.left" />
          Home
        </button>
        <div className="tv-enter flex items-baseline gap-3">
          <h1 className="text-3xl font-semibold tracking-tight text-stone-900">Your to-dos.</h1>
          <span className="text-stone-500">{openFollowups} open</span>
        </div>
        <div className="tv-enter rounded-2xl border border-stone-200 bg-white p-5">
          <FollowupList model={model} screen={screen} classId={null} expanded />
        </div>
      </div>
    );
  } else if (page === "class" && selected) {
    content = (
      <div className="flex flex-col gap-4">
        <button type="button" className={`${quietButton} -ml-2 self-start`} onClick={() => goTo("classes")}>
          <Icon name="chevron.left" />
          Classes
        </button>
        <ClassPage key={selected.id} model={model} screen={screen} record={selected} />
      </div>
    );
  } else {
    content = <HomePage model={model} screen={screen} onAddClass={addClass} onClassPage={() => goTo("class")} onFollowups={() => goTo("followups")} />;
  }

  return (
    <div className="flex h-full bg-stone-50">
      <Sidebar page={page} onPage={goTo} screen={screen} />
      <main className="min-w-0 flex-1 overflow-y-auto">
        <div key={`${page}:${adding}:${importing}`} className="mx-auto flex max-w-5xl flex-col gap-5 px-10 py-9">
          {offline && <Notice icon="wifi.slash" tone="warn" title="You're offline." line="Showing your last loaded classes." onRetry={retry} />}
          {content}
        </div>
      </main>
      <ClassSettingsDialog model={model} screen={screen} />
    </div>
  );
}
