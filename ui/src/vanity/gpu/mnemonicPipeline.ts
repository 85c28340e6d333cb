// The recovery-phrase pipeline on the GPU: per candidate, PBKDF2-HMAC-SHA512 from a 128-byte
// HMAC key block prepared by the CPU, the master key, scalar·G from the generator table, the
// address hash and the prefix test. One dispatch is one command buffer whose last commands
// wipe the key blocks and the per-lane state.
import {
  computePass,
  isAllZero,
  readBackBuffer,
  readMapped,
  storageBuffer,
} from "./buffers";
import type { GpuDevice } from "./device";
import {
  CONFIG_WORDS,
  RESULT_BYTES,
  configWords,
  readRecords,
  type GpuRecord,
} from "./layout";
import {
  MNEMONIC_SHADERS,
  compilePipelines,
  loadGeneratorTable,
  loadShaderSource,
  type AssetSource,
} from "./shaders";

export const MNEMONIC_MAX_LANES = 4096;
export const KEY_BLOCK_WORDS = 32;
const STATE_BYTES = 264;
const WORKGROUP = 32;
const PBKDF_PASSES = 16;
const ENTRY_POINTS = [
  "mnemonic_init",
  "mnemonic_pbkdf",
  "mnemonic_master",
  "mnemonic_address",
] as const;

export const MNEMONIC_MESSAGES = {
  lanes: "Choose 1 to 4096 mnemonic GPU lanes.",
  batch: "Invalid mnemonic batch size.",
  masks: "Invalid prefix masks.",
  notReady: "The mnemonic GPU search is not initialized.",
} as const;

interface LaneBuffers {
  lanes: number;
  input: GPUBuffer;
  state: GPUBuffer;
  config: GPUBuffer;
  results: GPUBuffer;
  readBack: GPUBuffer;
  bindGroup: GPUBindGroup;
}

function bindGroupLayout(device: GPUDevice): GPUBindGroupLayout {
  const entry = (
    binding: number,
    type: GPUBufferBindingType,
  ): GPUBindGroupLayoutEntry => ({
    binding,
    visibility: GPUShaderStage.COMPUTE,
    buffer: { type },
  });
  return device.createBindGroupLayout({
    entries: [
      entry(0, "read-only-storage"),
      entry(1, "storage"),
      entry(2, "read-only-storage"),
      entry(3, "storage"),
      entry(4, "read-only-storage"),
    ],
  });
}

export class MnemonicGpuSearch {
  private buffers: LaneBuffers | null = null;

  private constructor(
    private readonly gpu: GpuDevice,
    private readonly layout: GPUBindGroupLayout,
    private readonly pipelines: GPUComputePipeline[],
    private readonly table: GPUBuffer,
  ) {}

  get adapterName(): string {
    return this.gpu.adapterName;
  }

  /** Loads and compiles the pipeline and uploads the generator table. */
  static async create(
    gpu: GpuDevice,
    assets: AssetSource,
  ): Promise<MnemonicGpuSearch> {
    gpu.checkHealth();
    const { device } = gpu;
    const code = await loadShaderSource(assets, MNEMONIC_SHADERS);
    const tableBytes = await loadGeneratorTable(assets);
    const layout = bindGroupLayout(device);
    const pipelines = await compilePipelines(
      device,
      code,
      device.createPipelineLayout({ bindGroupLayouts: [layout] }),
      ENTRY_POINTS,
    );
    const table = storageBuffer(device, tableBytes.byteLength);
    device.queue.writeBuffer(table, 0, tableBytes);
    gpu.checkHealth();
    return new MnemonicGpuSearch(gpu, layout, pipelines, table);
  }

  /** Sizes the buffers for `lanes` candidates per dispatch with the prefix's masks. */
  initialize(
    lanes: number,
    masks: ArrayLike<number>,
    prefixLength: number,
  ): void {
    this.gpu.checkHealth();
    if (!Number.isInteger(lanes) || lanes < 1 || lanes > MNEMONIC_MAX_LANES)
      throw new Error(MNEMONIC_MESSAGES.lanes);
    const config = configWords(
      lanes,
      0,
      masks,
      prefixLength,
      MNEMONIC_MESSAGES.masks,
    );
    this.releaseBuffers();
    const { device } = this.gpu;
    const input = storageBuffer(
      device,
      lanes * KEY_BLOCK_WORDS * 4,
      GPUBufferUsage.COPY_SRC,
    );
    const state = storageBuffer(
      device,
      lanes * STATE_BYTES,
      GPUBufferUsage.COPY_SRC,
    );
    const configBuffer = storageBuffer(device, CONFIG_WORDS * 4);
    const results = storageBuffer(
      device,
      lanes * RESULT_BYTES,
      GPUBufferUsage.COPY_SRC,
    );
    const readBack = readBackBuffer(device, lanes * RESULT_BYTES);
    device.queue.writeBuffer(configBuffer, 0, config);
    const bindGroup = device.createBindGroup({
      layout: this.layout,
      entries: [input, state, configBuffer, results, this.table].map(
        (buffer, binding) => ({ binding, resource: { buffer } }),
      ),
    });
    this.buffers = {
      lanes,
      input,
      state,
      config: configBuffer,
      results,
      readBack,
      bindGroup,
    };
  }

  /**
   * Derives one candidate per 32-word key block. The caller's array is wiped once uploaded
   * (also when the upload fails). One record per candidate.
   */
  async dispatch(inputs: Uint32Array<ArrayBuffer>): Promise<GpuRecord[]> {
    const buffers = this.buffers;
    const count = inputs.length / KEY_BLOCK_WORDS;
    try {
      this.gpu.checkHealth();
      if (!buffers) throw new Error(MNEMONIC_MESSAGES.notReady);
      if (!Number.isInteger(count) || count < 1 || count > buffers.lanes)
        throw new Error(MNEMONIC_MESSAGES.batch);
      this.gpu.device.queue.writeBuffer(buffers.input, 0, inputs);
    } finally {
      inputs.fill(0);
    }
    const { device } = this.gpu;
    device.queue.writeBuffer(buffers.config, 0, new Uint32Array([count]));
    const workgroups = Math.ceil(count / WORKGROUP);
    const [init, pbkdf, master, address] = this.pipelines as [
      GPUComputePipeline,
      GPUComputePipeline,
      GPUComputePipeline,
      GPUComputePipeline,
    ];
    const encoder = device.createCommandEncoder();
    computePass(encoder, init, buffers.bindGroup, workgroups);
    for (let pass = 0; pass < PBKDF_PASSES; pass++)
      computePass(encoder, pbkdf, buffers.bindGroup, workgroups);
    computePass(encoder, master, buffers.bindGroup, workgroups);
    computePass(encoder, address, buffers.bindGroup, workgroups);
    const bytes = count * RESULT_BYTES;
    encoder.copyBufferToBuffer(buffers.results, 0, buffers.readBack, 0, bytes);
    encoder.clearBuffer(buffers.input);
    encoder.clearBuffer(buffers.state);
    device.queue.submit([encoder.finish()]);
    const words = await readMapped(buffers.readBack, bytes);
    this.gpu.checkHealth();
    return readRecords(words, count);
  }

  /** True when the key-block and state buffers hold only zeros (checked after a dispatch). */
  async secretBuffersWiped(): Promise<boolean> {
    if (!this.buffers) return true;
    const { device } = this.gpu;
    return (
      (await isAllZero(device, this.buffers.input)) &&
      (await isAllZero(device, this.buffers.state))
    );
  }

  releaseBuffers(): void {
    const b = this.buffers;
    this.buffers = null;
    if (!b) return;
    for (const buffer of [b.input, b.state, b.config, b.results, b.readBack])
      buffer.destroy();
  }

  /** Releases the buffers, the generator table and the device. */
  destroy(): void {
    this.releaseBuffers();
    this.table.destroy();
    this.gpu.destroy();
  }
}
