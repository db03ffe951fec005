import { createStore } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ApiError } from "@tarvik/api/errors";
import type { ClassRecord, Followup, LatestLecture, LectureSummary, SearchHits } from "@tarvik/api/records";
import type { Clock } from "../shared/logic/clock";
import { classMeetingNow, DEFAULT_DRAFT, draftToSchedule, scheduleError, scheduleToDraft, systemTimeZone, type ScheduleDraft } from "./schedule";

export const HOME_TEXTS = {
  followupsFailed: "To-dos could not be loaded. Check your connection and try again.",
  tickFailed: "Could not save that change. Check your connection and try again.",
  addFailed: "Could not add it. Check the connection and try again.",
  scheduleFailed: "Could not save it. Try again.",
  editFailed: "Could not keep that change. Check the connection.",
  deleteRecording: "Stop the recording first.",
  deleteFailed: "Could not delete it. Check the connection.",
} as const;

export const FIRST_CLASS_NAME = "My class";

type LoadStatus = "loading" | "ready" | "unavailable";

export interface ClassDraft {
  name: string;
  schedule: ScheduleDraft;
}

export interface ScheduleEdit {
  classId: string;
  draft: ScheduleDraft;
  saving: boolean;
  status: string | null;
}

export interface HomeState {
  status: LoadStatus;
  classes: ClassRecord[];
  selectedId: string | null;
  adding: boolean;
  draft: ClassDraft;
  saving: boolean;
  addStatus: string | null;
  followups: { status: LoadStatus; items: Followup[]; pending: string[]; error: string | null; hasMore: boolean };
  latest: { status: LoadStatus; item: LatestLecture | null; byClass: LatestLecture[] };
  lectures: { classId: string | null; status: "idle" | LoadStatus; items: LectureSummary[] };
  scheduleEdit: ScheduleEdit | null;
  settings: { classId: string; status: string | null; deleting: boolean } | null;
}

export type SearchHit = SearchHits["hits"][number];

export interface SearchState {
  classId: string | null;
  open: boolean;
  query: string;
  // The query whose results are shown.
  searched: string;
  status: "idle" | LoadStatus;
  hits: SearchHit[];
}

type Editable = Pick<ClassRecord, "name" | "color" | "symbol" | "mode" | "tone">;
type EditableField = keyof Editable;

// Pending values of one field of one class by change number, and the last value the service kept.
interface EditSlot {
  pending: Map<number, unknown>;
  kept: { change: number; value: unknown };
}

interface SavedTick {
  change: number;
  completed: boolean;
  text: string;
  anchor_ms: number;
}

export type HomeApi = Pick<
  ApiClient,
  | "listClasses"
  | "addClass"
  | "listClassLectures"
  | "getHome"
  | "setFollowupCompleted"
  | "putClassSchedule"
  | "putClassName"
  | "putClassLook"
  | "putClassMode"
  | "putClassTone"
  | "deleteClass"
  | "searchClass"
>;

const emptyDraft = (): ClassDraft => ({ name: "", schedule: { ...DEFAULT_DRAFT } });
const emptySearch = (): SearchState => ({ classId: null, open: false, query: "", searched: "", status: "idle", hits: [] });

// What the home, class list and class pages show, and every change the student makes to classes. Answers that
// arrive after a newer request are dropped by the generation counters.
export class HomeModel {
  readonly store = createStore<HomeState>(() => ({
    status: "loading",
    classes: [],
    selectedId: null,
    adding: false,
    draft: emptyDraft(),
    saving: false,
    addStatus: null,
    followups: { status: "loading", items: [], pending: [], error: null, hasMore: false },
    latest: { status: "loading", item: null, byClass: [] },
    lectures: { classId: null, status: "idle", items: [] },
    scheduleEdit: null,
    settings: null,
  }));
  readonly search: ClassSearch;

  private loadGeneration = 0;
  private lectureGeneration = 0;
  private chosenByStudent = false;
  private firstClass: Promise<ClassRecord[]> | null = null;
  private firstClassSettled = false;
  private homeRequest = 0;
  private changeCounter = 0;
  private readonly savedTicks = new Map<string, SavedTick>();
  private editCounter = 0;
  private readonly slots = new Map<string, EditSlot>();
  private deleting = false;
  private loading: Promise<void> = Promise.resolve();

  constructor(
    private readonly api: HomeApi,
    private readonly clock: Pick<Clock, "now">,
    private readonly timeZone: () => string = systemTimeZone,
  ) {
    this.search = new ClassSearch(api);
  }

  get state(): HomeState {
    return this.store.getState();
  }

  private set(patch: Partial<HomeState> | ((state: HomeState) => Partial<HomeState>)) {
    this.store.setState(patch);
  }

  classOf(id: string | null): ClassRecord | null {
    return this.state.classes.find((record) => record.id === id) ?? null;
  }

  load(): Promise<void> {
    this.loading = this.loadClasses();
    return this.loading;
  }

  // The newest load, for a screen that waits for it before it shows.
  whenLoaded(): Promise<void> {
    return this.loading;
  }

  private async loadClasses(): Promise<void> {
    const generation = ++this.loadGeneration;
    const home = this.refreshHome();
    try {
      let classes = (await this.api.listClasses()).classes;
      if (classes.length === 0) classes = await this.automaticFirstClass();
      if (generation === this.loadGeneration) {
        this.set((state) => ({
          status: "ready",
          classes,
          selectedId: this.choose(classes, state.selectedId),
          adding: classes.length === 0 || state.adding,
        }));
        void this.loadLectures();
      }
    } catch {
      if (generation === this.loadGeneration) this.set({ status: "unavailable" });
    }
    await home;
  }

  // "My class" for a student without classes, asked for once per model; a second load waits for the same request.
  private async automaticFirstClass(): Promise<ClassRecord[]> {
    if (this.firstClassSettled) return [];
    this.firstClass ??= this.api.addClass({ name: FIRST_CLASS_NAME, venue: "room", schedule: null }).then(
      (record) => [record],
      () => [],
    );
    const made = await this.firstClass;
    this.firstClassSettled = true;
    return made;
  }

  private choose(classes: ClassRecord[], current: string | null): string | null {
    const exists = (id: string | null) => id !== null && classes.some((record) => record.id === id);
    if (this.chosenByStudent && exists(current)) return current;
    return classMeetingNow(classes, this.clock.now())?.id ?? (exists(current) ? current : (classes[0]?.id ?? null));
  }

  select(id: string) {
    if (!this.classOf(id)) return;
    this.chosenByStudent = true;
    this.set({ selectedId: id });
    void this.loadLectures();
  }

  async loadLectures(): Promise<void> {
    const generation = ++this.lectureGeneration;
    const classId = this.state.selectedId;
    if (classId === null) {
      this.set({ lectures: { classId: null, status: "idle", items: [] } });
      return;
    }
    this.set((state) => ({ lectures: { classId, status: "loading", items: state.lectures.classId === classId ? state.lectures.items : [] } }));
    const current = () => generation === this.lectureGeneration && this.state.selectedId === classId;
    try {
      const { lectures } = await this.api.listClassLectures(classId);
      if (current()) this.set({ lectures: { classId, status: "ready", items: lectures } });
    } catch {
      if (current()) this.set((state) => ({ lectures: { ...state.lectures, status: "unavailable" } }));
    }
  }

  async refreshHome(): Promise<void> {
    const request = ++this.homeRequest;
    const changesBefore = this.changeCounter;
    this.set((state) => ({
      followups: { ...state.followups, status: "loading", error: null },
      latest: { ...state.latest, status: "loading" },
    }));
    try {
      const home = await this.api.getHome();
      if (request !== this.homeRequest) return;
      // A tick saved after this request left is newer than the answer's view of that to-do.
      const items = home.followups.map((item) => {
        const saved = this.savedTicks.get(item.id);
        return saved && saved.change > changesBefore && saved.text === item.text && saved.anchor_ms === item.anchor_ms ? { ...item, completed: saved.completed } : item;
      });
      for (const [id, saved] of this.savedTicks) if (saved.change <= changesBefore) this.savedTicks.delete(id);
      this.set((state) => ({
        followups: { ...state.followups, status: "ready", items, hasMore: home.followups_has_more },
        latest: { status: "ready", item: home.latest, byClass: home.latest_by_class },
      }));
    } catch {
      if (request !== this.homeRequest) return;
      this.set((state) => ({
        followups: { ...state.followups, status: "unavailable", error: HOME_TEXTS.followupsFailed },
        latest: { ...state.latest, status: "unavailable" },
      }));
    }
  }

  async completeFollowup(item: Followup, completed: boolean): Promise<void> {
    if (this.state.followups.pending.includes(item.id)) return;
    this.set((state) => ({ followups: { ...state.followups, pending: [...state.followups.pending, item.id], error: null } }));
    try {
      await this.api.setFollowupCompleted(item.lecture_id, item.index, { completed, text: item.text, anchor_ms: item.anchor_ms });
      this.savedTicks.set(item.id, { change: ++this.changeCounter, completed, text: item.text, anchor_ms: item.anchor_ms });
      this.set((state) => ({
        followups: {
          ...state.followups,
          items: state.followups.items.map((listed) =>
            listed.id === item.id && listed.text === item.text && listed.anchor_ms === item.anchor_ms ? { ...listed, completed } : listed,
          ),
        },
      }));
    } catch {
      this.set((state) => ({ followups: { ...state.followups, error: HOME_TEXTS.tickFailed } }));
    } finally {
      this.set((state) => ({ followups: { ...state.followups, pending: state.followups.pending.filter((id) => id !== item.id) } }));
    }
  }

  startAdding() {
    this.set({ adding: true, draft: emptyDraft(), addStatus: null });
  }

  cancelAdding() {
    if (this.state.classes.length > 0 && !this.state.saving) this.set({ adding: false, addStatus: null });
  }

  editDraft(patch: { name?: string; schedule?: Partial<ScheduleDraft> }) {
    this.set((state) => ({
      draft: { name: patch.name ?? state.draft.name, schedule: { ...state.draft.schedule, ...patch.schedule } },
      addStatus: null,
    }));
  }

  async saveClass(): Promise<void> {
    const { saving, draft } = this.state;
    const name = draft.name.trim();
    if (saving || name === "" || scheduleError(draft.schedule) !== null) return;
    this.set({ saving: true, addStatus: null });
    try {
      const record = await this.api.addClass({ name, venue: "room", schedule: draftToSchedule(draft.schedule, this.timeZone()) });
      this.loadGeneration++;
      this.lectureGeneration++;
      this.chosenByStudent = true;
      this.set((state) => ({
        status: "ready",
        classes: [...state.classes, record],
        selectedId: record.id,
        adding: false,
        draft: emptyDraft(),
        saving: false,
        lectures: { classId: record.id, status: "ready", items: [] },
      }));
    } catch {
      this.set({ saving: false, addStatus: HOME_TEXTS.addFailed });
    }
  }

  editSchedule(classId: string | null = this.state.selectedId) {
    const record = this.classOf(classId);
    if (!record) return;
    this.set({ scheduleEdit: { classId: record.id, draft: scheduleToDraft(record.schedule), saving: false, status: null } });
  }

  changeSchedule(patch: Partial<ScheduleDraft>) {
    this.set((state) => (state.scheduleEdit ? { scheduleEdit: { ...state.scheduleEdit, draft: { ...state.scheduleEdit.draft, ...patch }, status: null } } : {}));
  }

  cancelSchedule() {
    if (this.state.scheduleEdit && !this.state.scheduleEdit.saving) this.set({ scheduleEdit: null });
  }

  async saveSchedule(): Promise<void> {
    const edit = this.state.scheduleEdit;
    if (!edit || edit.saving || scheduleError(edit.draft) !== null) return;
    this.set({ scheduleEdit: { ...edit, saving: true, status: null } });
    try {
      const record = await this.api.putClassSchedule(edit.classId, { schedule: draftToSchedule(edit.draft, this.timeZone()) });
      this.set((state) => ({ classes: state.classes.map((listed) => (listed.id === record.id ? record : listed)), scheduleEdit: null }));
    } catch {
      this.set((state) => (state.scheduleEdit ? { scheduleEdit: { ...state.scheduleEdit, saving: false, status: HOME_TEXTS.scheduleFailed } } : {}));
    }
  }

  openSettings(classId: string) {
    if (!this.classOf(classId)) return;
    this.set({ settings: { classId, status: null, deleting: false }, scheduleEdit: null });
  }

  closeSettings() {
    const { settings, scheduleEdit } = this.state;
    if (settings?.deleting || scheduleEdit?.saving) return;
    this.set({ settings: null, scheduleEdit: null });
  }

  renameClass = (id: string, name: string) => this.edit(id, { name }, () => this.api.putClassName(id, { name }));
  setLook = (id: string, look: Pick<ClassRecord, "color" | "symbol">) => this.edit(id, look, () => this.api.putClassLook(id, look));
  setMode = (id: string, mode: ClassRecord["mode"]) => this.edit(id, { mode }, () => this.api.putClassMode(id, { mode }));
  setTone = (id: string, tone: ClassRecord["tone"]) => this.edit(id, { tone }, () => this.api.putClassTone(id, { tone }));

  // Applied at once; on failure each field returns to the newest value still pending, else the last one kept.
  private async edit(id: string, fields: Partial<Editable>, send: () => Promise<unknown>): Promise<void> {
    const record = this.classOf(id);
    if (!record) return;
    const changed = (Object.entries(fields) as [EditableField, unknown][]).filter(([field, value]) => record[field] !== value);
    if (changed.length === 0) return;
    const change = ++this.editCounter;
    for (const [field, value] of changed) {
      const key = `${id}\u0000${field}`;
      const slot = this.slots.get(key) ?? { pending: new Map(), kept: { change: 0, value: record[field] } };
      slot.pending.set(change, value);
      this.slots.set(key, slot);
    }
    this.applyFields(id, Object.fromEntries(changed));
    this.set((state) => (state.settings ? { settings: { ...state.settings, status: null } } : {}));
    let kept = true;
    try {
      await send();
    } catch {
      kept = false;
    }
    const restored: Record<string, unknown> = {};
    for (const [field, value] of changed) {
      const key = `${id}\u0000${field}`;
      const slot = this.slots.get(key)!;
      slot.pending.delete(change);
      if (kept && change > slot.kept.change) slot.kept = { change, value };
      if (!kept) {
        const newest = Math.max(...slot.pending.keys(), slot.kept.change);
        restored[field] = newest === slot.kept.change ? slot.kept.value : slot.pending.get(newest);
      }
      if (slot.pending.size === 0) this.slots.delete(key);
    }
    if (!kept) {
      this.applyFields(id, restored);
      this.set((state) => (state.settings ? { settings: { ...state.settings, status: HOME_TEXTS.editFailed } } : {}));
    }
  }

  private applyFields(id: string, fields: Record<string, unknown>) {
    this.set((state) => ({ classes: state.classes.map((listed) => (listed.id === id ? { ...listed, ...fields } : listed)) }));
  }

  async deleteClass(id: string): Promise<void> {
    if (this.deleting) return;
    this.deleting = true;
    this.set((state) => (state.settings ? { settings: { ...state.settings, deleting: true, status: null } } : {}));
    try {
      await this.api.deleteClass(id);
    } catch (failure) {
      const status = failure instanceof ApiError && failure.code === "recording" ? HOME_TEXTS.deleteRecording : HOME_TEXTS.deleteFailed;
      this.set((state) => (state.settings ? { settings: { ...state.settings, deleting: false, status } } : {}));
      return;
    } finally {
      this.deleting = false;
    }
    this.set((state) => {
      const classes = state.classes.filter((listed) => listed.id !== id);
      return {
        classes,
        selectedId: state.selectedId === id ? (classes[0]?.id ?? null) : state.selectedId,
        adding: classes.length === 0 || state.adding,
        settings: null,
        scheduleEdit: null,
      };
    });
    void this.refreshHome();
    void this.loadLectures();
  }
}

// The search through what was said in one class. Every open, query change and close makes older answers stale.
export class ClassSearch {
  readonly store = createStore<SearchState>(emptySearch);
  private generation = 0;

  constructor(private readonly api: Pick<ApiClient, "searchClass">) {}

  open(classId: string) {
    this.generation++;
    this.store.setState({ ...emptySearch(), classId, open: true });
  }

  setQuery(query: string) {
    this.generation++;
    this.store.setState({ query, status: "idle", hits: [] });
  }

  close() {
    this.generation++;
    this.store.setState(emptySearch());
  }

  async search(): Promise<void> {
    const { classId, query } = this.store.getState();
    const wanted = query.trim();
    if (classId === null || wanted === "") return;
    const generation = ++this.generation;
    this.store.setState({ status: "loading", searched: wanted });
    try {
      const { hits } = await this.api.searchClass(classId, wanted);
      if (generation === this.generation) this.store.setState({ status: "ready", hits });
    } catch {
      if (generation === this.generation) this.store.setState({ status: "unavailable" });
    }
  }
}
