import { useState } from "react";
import type { MainScreenProps } from "../screen-props";
import { Sidebar, type HomePage } from "./sidebar";

export interface HomeShellProps {
  screen: MainScreenProps;
  page: HomePage;
}

export function HomeShell({ screen, page: firstPage }: HomeShellProps) {
  const [page, setPage] = useState<HomePage>(firstPage);
  return (
    <div className="flex h-full bg-stone-50">
      <Sidebar page={page} onPage={setPage} screen={screen} />
      <main className="min-w-0 flex-1 overflow-y-auto px-10 py-9">
        <h1 className="text-3xl font-semibold tracking-tight text-stone-900">{page === "classes" ? "Your classes." : "Home"}</h1>
      </main>
    </div>
  );
}
