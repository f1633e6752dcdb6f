#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the Chinese documents of tests/data/docx-corpus/ that show what theses and reports hold as
# Word writes them: runs cut by revision ids, language tags and proofing marks, bold lead-ins,
# highlighted clauses, Latin text in its own font, headings in their own size, reference lists
# under the headings students give them, and text whose spaces the root element keeps.
# Run: python3 tools/zh-corpus-docx.py tests/data/docx-corpus
import sys
import zipfile
from xml.sax.saxutils import escape

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
ROOT = ('<w:document xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:w="' + W + '" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
        'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="w14"')
SECTION = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1800" '
           'w:bottom="1440" w:left="1800" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>')

STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" w:hAnsi="Times New Roman"/><w:sz w:val="24"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="1"><w:name w:val="heading 1"/><w:basedOn w:val="a"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:rFonts w:eastAsia="黑体"/><w:b/><w:sz w:val="36"/></w:rPr></w:style><w:style w:type="paragraph" w:styleId="2"><w:name w:val="heading 2"/><w:basedOn w:val="a"/><w:pPr><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:rFonts w:eastAsia="黑体"/><w:sz w:val="30"/></w:rPr></w:style><w:style w:type="paragraph" w:styleId="3"><w:name w:val="heading 3"/><w:basedOn w:val="a"/><w:pPr><w:outlineLvl w:val="2"/></w:pPr><w:rPr><w:sz w:val="28"/></w:rPr></w:style><w:style w:type="character" w:styleId="a3"><w:name w:val="Strong"/><w:rPr><w:b/></w:rPr></w:style></w:styles>''' % W

CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>'''

RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'''

DOCUMENT_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>'''

rsids = iter('00A1%04X' % n for n in range(0x1000, 0x9000, 7))


def run(text, props='', lang=True, preserve=None, hint=True):
    """A run as Word writes it: its revision id, a script hint, a language tag."""
    rpr = ''
    if hint:
        rpr += '<w:rFonts w:hint="eastAsia"/>'
    rpr += props
    if lang:
        rpr += '<w:lang w:eastAsia="zh-CN"/>'
    space = ' xml:space="preserve"' if (preserve if preserve is not None else
                                          text != text.strip()) else ''
    return ('<w:r w:rsidR="%s"><w:rPr>%s</w:rPr><w:t%s>%s</w:t></w:r>'
            % (next(rsids), rpr, space, escape(text)))


def latin(text, props=''):
    """Latin text in its own font, as students set it."""
    return run(text, '<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman"/>' + props,
               lang=False, hint=False)


def proof(inner):
    return ('<w:proofErr w:type="gramStart"/>' + inner + '<w:proofErr w:type="gramEnd"/>')


def para(*runs, style=None, jc=None, props=''):
    ppr = ''
    if style:
        ppr += '<w:pStyle w:val="%s"/>' % style
    if jc:
        ppr += '<w:jc w:val="%s"/>' % jc
    ppr += props
    return ('<w:p w:rsidR="%s" w:rsidRDefault="%s"><w:pPr>%s</w:pPr>%s</w:p>'
            % (next(rsids), next(rsids), ppr, ''.join(runs)))


def split(text, *cuts):
    """Text cut into runs of one look at the given places, as editing leaves it."""
    out, at = [], 0
    for cut in cuts + (len(text),):
        out.append(run(text[at:cut]))
        at = cut
    return out


BOLD = '<w:b/><w:bCs/>'
YELLOW = '<w:highlight w:val="yellow"/>'
RED = '<w:color w:val="FF0000"/>'
ITALIC = '<w:i/><w:iCs/>'
BIG = '<w:sz w:val="36"/><w:szCs w:val="36"/>'
SHADE = '<w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/>'
SPACED = '<w:spacing w:val="20"/>'


def thesis_formatting():
    body = [
        para(run('第一章 绪论', BIG), style='1', jc='center'),
        para(run('1.1 研究背景'), style='2'),
        para(run('本章的主要研究内容与研究思路如下：', BOLD),
             *split('近年来，随着城市化进程的不断加快，城市交通拥堵问题日益突出，已经成为制约城市'
                    '发展的重要因素之一。', 12, 30)),
        para(*split('交通信息发布是缓解拥堵的有效手段，', 6),
             run('出行者可以根据实时路况调整自己的出行路线和出发时间', YELLOW),
             run('，从而在整个路网上实现交通流的均衡分布。')),
        para(run('在'), latin('2008'), run('年，'), latin('SAP'),
             run('公司把设计思维引入企业的产品开发流程，设计思维（'),
             latin('Design Thinking', ITALIC),
             run('）由此在管理学界受到广泛关注，许多学者开始研究它在组织创新中的作用。')),
        para(run('1.2 研究内容'), style='2'),
        para(run('1.2.1 交通流数据的采集与处理'), style='3'),
        para(*split('本文首先对研究区的线圈检测器数据进行清洗，剔除异常值和缺失值，', 10),
             proof(run('然后')),
             run('按照五分钟的时间间隔对数据进行聚合，得到路段的平均速度和流量序列。')),
        para(run('1.2.2 交通网络信息发布设计问题'), style='3'),
        para(run('注意：', BOLD + RED),
             run('信息发布的频率过高会导致出行者的过度反应，反而加剧路网的拥堵，这一点必须在'
                 '设计中加以考虑。'),
             run('这是本文需要重点解决的问题。', SHADE)),
        para(run('字符间距加宽的一句话用来检验间距是否保持不变。', SPACED),
             run('其后是普通的文字，说明前一句的格式在改写后仍然保持原样。')),
        para(run('文献参考'), style='1'),
        para(run('[1] 张三, 李四. 城市交通拥堵的成因与对策[J]. 城市规划, 2018, 42(3): 45-52.')),
        para(latin('[2] Martin R L. The design of business: why design thinking is the next '
                   'competitive advantage[M]. Boston: Harvard Business Press, 2009.')),
        para(run('[3] 王五. 交通信息发布对出行行为的影响研究[D]. 北京: 北京交通大学, 2016.')),
        para(run('[4] 交通运输部. 城市交通运行状况评价规范[S]. 北京: 人民交通出版社, 2017.')),
        para(latin('[5] Brown T. Design thinking[J]. Harvard Business Review, 2008, 86(6): 84-92.')),
    ]
    return ''.join(body)


def proposal_references():
    body = [
        para(run('一、选题的背景与意义'), style='1'),
        para(run('选题依据：', BOLD),
             run('数字化转型已经成为企业提升竞争力的主要途径，越来越多的中小企业开始尝试建设'
                 '自己的信息系统，但是普遍面临资金和人才不足的困难。')),
        para(run('本课题拟从组织能力的角度出发，'),
             run('分析中小企业数字化转型的关键影响因素', YELLOW + BOLD),
             run('，并提出相应的实施路径和政策建议。')),
        # An entry standing in the running text, far from any list.
        para(run('[6] 陈七. 中小企业数字化转型路径研究[J]. 管理世界, 2021, 37(5): 88-101.')),
        para(run('二、研究方法'), style='1'),
        para(run('本研究采用案例研究与问卷调查相结合的方法，在长三角地区选取十家制造企业进行'
                 '深入访谈，并向三百家企业发放调查问卷。')),
        para(run('七、主要参考文献'), style='1'),
        para(latin('Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.')),
        para(latin('Vial, G. (2019). Understanding digital transformation: A review and a research '
                   'agenda. The Journal of Strategic Information Systems, 28(2), 118–144.')),
        para(run('[1] 刘洋, 董久钰, 魏江. 数字创新管理：理论框架与未来研究[J]. 管理世界, 2020, '
                 '36(7): 198-217.')),
        para(run('八、进度安排'), style='1'),
        para(run('第一阶段完成文献综述和研究设计，第二阶段开展调查和访谈，第三阶段进行数据分析并'
                 '撰写论文。')),
    ]
    return ''.join(body)


def report_root_space():
    # The root keeps every text's spaces; no w:t says so itself.
    body = [
        para(run('实验报告：网络安全协议分析', BIG, preserve=False), style='1'),
        para(run('指导教师：', BOLD, preserve=False),
             run('Kaiping Xue, ', preserve=False),
             run('Senior Member', ITALIC, preserve=False),
             run(' 本实验分析了常见的身份认证协议在开放网络环境中的安全性，并用形式化方法验证了'
                 '协议的正确性。', preserve=False)),
        para(run('实验中使用的工具包括抓包软件和协议分析器，', preserve=False),
             run(' 所有数据均在隔离的实验网络中采集。 ', preserve=False),
             run('实验结果表明改进后的协议能够抵御重放攻击。', preserve=False)),
        para(run('参考资料', preserve=False), style='1'),
        para(run('[1] 冯登国. 安全协议：理论与实践[M]. 北京: 清华大学出版社, 2011.', preserve=False)),
    ]
    return ''.join(body)


def write(folder, name, body, root_attributes=''):
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + ROOT +
                root_attributes + '><w:body>' + body + SECTION + '</w:body></w:document>')
    with zipfile.ZipFile('%s/%s' % (folder, name), 'w', zipfile.ZIP_DEFLATED) as package:
        for part, text in (('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', RELS),
                           ('word/document.xml', document), ('word/styles.xml', STYLES),
                           ('word/_rels/document.xml.rels', DOCUMENT_RELS)):
            info = zipfile.ZipInfo(part, date_time=(2026, 12, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, text.encode('utf-8'))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else 'tests/data/docx-corpus'
    write(folder, 'zh-thesis-word-formatting.docx', thesis_formatting())
    write(folder, 'zh-proposal-references.docx', proposal_references())
    write(folder, 'zh-report-root-space.docx', report_root_space(), ' xml:space="preserve"')


if __name__ == '__main__':
    main()
